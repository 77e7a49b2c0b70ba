// vorplex-server: the shared hall of fame, on one machine or several on one PostgreSQL.
//
//   vorplex-server [--listen ADDRESS:PORT] [--db FILE|URL] [--verifier PROGRAM] [--workers N]
//                  [--queue N] [--verify-seconds S] [--verify-memory MIB]
//                  [--post-rate N] [--post-burst N]
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "server/vpxgamestore.h"
#include "server/vpxserver.h"

namespace {

// Written to standard error, so the text shows both for --help, which exits 0, and after a
// rejected option, which exits 2.
void usage() {
  std::fprintf(stderr,
               "usage: vorplex-server [--listen ADDRESS:PORT] [--db FILE|URL] [--verifier PROGRAM]\n"
               "                      [--workers N] [--queue N] [--verify-seconds S] [--verify-memory MIB]\n"
               "  --listen          where to answer (default 127.0.0.1:8080; port 0: any free one)\n"
               "  --db              the SQLite database file (default vorplex.db), or a PostgreSQL\n"
               "                    database as postgresql://USER@HOST:PORT/NAME, shared by servers\n"
               "  --verifier        the game that verifies games (default: vorplex beside this program)\n"
               "  --workers         verifiers at once (default: one per core)\n"
               "  --queue           games waiting for a verifier before 503 (default: four per worker)\n"
               "  --verify-seconds  processor time of one verification (default 30)\n"
               "  --verify-memory   address space of one verification in MiB (default 1024)\n"
               "  --post-rate       games one address may send a minute (default 30; 0: no limit)\n"
               "  --post-burst      games one address may send at once before that (default 10)\n");
}

// The database as the log may show it: a password in a connection URL stays out of it.
std::string shownDatabase(const std::string& database) {
  if (!isPostgreSQLConnection(database)) return database;
  const std::size_t start = database.find("://") + 3;
  const std::size_t at = database.find('@', start);
  const std::size_t colon = database.find(':', start);
  if (at == std::string::npos || colon == std::string::npos || colon > at) return database;
  return database.substr(0, colon) + database.substr(at);
}

bool number(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  // errno is cleared so that an ERANGE seen afterwards comes from this strtol alone.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // end == text rejects a value with no digits, *end rejects trailing text such as "12x", and both
  // bounds are inclusive.
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

// The game installed or built beside this program.
std::string besideThisProgram(const char* name) {
  std::error_code error;
  // /proc/self/exe is Linux's link to the running executable; when it cannot be read, the bare
  // name is returned as it is.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return name;
  return (self.parent_path() / name).string();
}

}  // namespace

int main(int argc, char** argv) {
  VPXServerOptions options;
  // Every option except --help and -h consumes the next argument as its value, so i advances twice
  // per option.
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      usage();
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "vorplex-server: %s needs a value\n", option.c_str());
      usage();
      return 2;
    }
    const char* value = argv[++i];
    long n = 0;
    if (option == "--listen") {
      if (!parseListenAddress(value, options.host, options.port)) {
        std::fprintf(stderr, "vorplex-server: --listen takes ADDRESS:PORT, not %s\n", value);
        return 2;
      }
    } else if (option == "--db") {
      options.database = value;
    } else if (option == "--verifier") {
      options.verifier = value;
    } else if (option == "--workers" && number(value, 1, 256, n)) {
      options.workers = static_cast<std::size_t>(n);
    } else if (option == "--queue" && number(value, 0, 100000, n)) {
      options.queue = static_cast<std::size_t>(n);
    } else if (option == "--verify-seconds" && number(value, 1, 3600, n)) {
      options.limits.cpuSeconds = static_cast<int>(n);
      // The wall-clock limit is twice the processor time: --verify-seconds 30 gives 60, the same
      // as the defaults in VPXVerifyLimits.
      options.limits.wallSeconds = 2.0 * static_cast<double>(n);
    } else if (option == "--verify-memory" && number(value, 16, 1 << 20, n)) {
      // MiB to bytes: 1024 << 20 is 1 GiB. The upper bound of 1 << 20 MiB still fits easily in 64
      // bits.
      options.limits.memoryBytes = static_cast<std::uint64_t>(n) << 20;
    } else if (option == "--post-rate" && number(value, 0, 1000000, n)) {
      // Zero is allowed here and turns the limit off, whereas the burst must be at least 1.
      options.postsPerMinute = static_cast<double>(n);
    } else if (option == "--post-burst" && number(value, 1, 1000000, n)) {
      options.postBurst = static_cast<double>(n);
    } else {
      std::fprintf(stderr, "vorplex-server: unknown option or value: %s %s\n", option.c_str(), value);
      usage();
      return 2;
    }
  }
  // Resolved only when --verifier was not given.
  if (options.verifier.empty()) options.verifier = besideThisProgram("vorplex");

  // Signals are taken by one thread of their own (every thread made after this inherits the
  // mask), which stops the server cleanly; a client gone mid-answer is no reason to end.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGTERM);
  sigaddset(&stopping, SIGINT);
  // This must run before VPXServer is constructed, because its constructor starts the verifier
  // threads, and only threads created after the mask is set inherit it.
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    VPXServer server(options);
    // With --listen port 0, the returned port is the one actually chosen; it is printed below
    // instead of options.port.
    const int port = server.bind();
    if (port < 0) {
      std::fprintf(stderr, "vorplex-server: cannot listen on %s:%d\n", options.host.c_str(), options.port);
      return 1;
    }
    // stopping is captured by value and server by reference. sigwait returns once SIGTERM or
    // SIGINT is pending, and stop() then makes run() return.
    std::thread signals([&server, stopping] {
      int caught = 0;
      sigwait(&stopping, &caught);
      server.stop();
    });
    signals.detach();
    std::printf("vorplex-server: listening on %s:%d, games in %s, verified by %s\n", options.host.c_str(), port,
                shownDatabase(options.database).c_str(), options.verifier.c_str());
    // stdout is fully buffered when it is not a terminal; flushing makes the listening line, with
    // its real port, readable at once by whatever started the server.
    std::fflush(stdout);
    server.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorplex-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
