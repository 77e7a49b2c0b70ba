// Any bytes as what the server reads itself: a game file sent to it, a query's limit or offset,
// the --listen address. None of them crashes it; a game file it takes gives a fingerprint of its
// own bytes and a name of the name entry's characters that the page shows as text; a number is
// within its bounds; an address has a host and a port.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "rpl/rplgame.h"
#include "server/vpxserver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  VPXStoredGame game;
  if (gameEntryOf(bytes, game)) {
    if (game.id != rplGameFingerprint(bytes) || game.id.size() != 16 || !rplIsName(game.name)) std::abort();
    for (const char c : htmlEscaped(game.name)) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '<' || c == '>' || c == '"' || c == '\'' || u < 32 || u >= 127) std::abort();
    }
  }

  // The text as a query value and as an address: short ones, as a request carries them.
  const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));
  std::int64_t number = -1;
  if (parseQueryNumber(text, 1, 1000, number)) {
    if (number < 1 || number > 1000 || text.find_first_not_of("0123456789") != std::string::npos) std::abort();
  }
  std::string host;
  int port = -1;
  if (parseListenAddress(text, host, port)) {
    if (host.empty() || port < 0 || port > 65535) std::abort();
  }
  return 0;
}
