/*
 * Builds and throws DBGException for the dbg macros, and escapes text for terminal output.
 * withText gives an exception a heap copy of a run-time description, and the exception's
 * description pointer points into that copy.
 */
#include "dbg/dbg.h"

#include <utility>

DBGException::DBGException(const char* title, const char* description, const char* file,
                           std::int32_t line) noexcept
    : mTitle(title), mDescription(description), mFile(file), mLine(line) {}

DBGException DBGException::withText(const char* title, std::string description, const char* file,
                                    std::int32_t line) {
  // The string is made shared before the exception exists. Moving the shared_ptr afterwards does
  // not move the characters, so the c_str pointer stays valid in every copy of the exception.
  auto owned = std::make_shared<const std::string>(std::move(description));
  DBGException exception(title, owned->c_str(), file, line);
  exception.mOwnedDescription = std::move(owned);
  return exception;
}

namespace dbg {
void raise(const char* title, const char* description, const char* file, std::int32_t line) {
  throw DBGException(title, description, file, line);
}

void raiseText(const char* title, std::string description, const char* file, std::int32_t line) {
  throw DBGException::withText(title, std::move(description), file, line);
}

std::string printable(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so bytes above 127 compare as 128 to 255 rather than as negatives. For example, a
    // newline (byte 10) becomes \x0a, four characters where reserve counted one.
    const auto byte = static_cast<unsigned char>(c);
    if (32 <= byte && byte < 127) {
      shown.push_back(c);
    } else {
      shown += "\\x";
      shown.push_back(HEX[byte >> 4]);
      shown.push_back(HEX[byte & 15]);
    }
  }
  return shown;
}
}  // namespace dbg
