#include "console_line.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "input_decoding.hpp"
#include "pending_bytes.hpp"

namespace cuepick {
namespace {

// Ctrl+Z: at the start of a console line it ends the input.
constexpr char16_t kEndOfInputKey = 0x1A;

class ConsoleLineFill {
 public:
  explicit ConsoleLineFill(ConsoleUnitsRead read) : read_(std::move(read)) {}

  std::size_t operator()(std::span<unsigned char> buffer) {
    for (;;) {
      if (!bytes_.empty()) {
        return bytes_.handOut(buffer);
      }
      if (nextUnit_ == units_.size() && !readUnits()) {
        return 0;
      }
      std::vector<unsigned char>& bytes = bytes_.storage();
      while (nextUnit_ < units_.size() && bytes.size() < buffer.size()) {
        const char16_t unit = units_[nextUnit_];
        if (droppingLine_) {
          ++nextUnit_;
          droppingLine_ = unit != u'\n';
          atLineStart_ = !droppingLine_;
          continue;
        }
        if (atLineStart_ && unit == kEndOfInputKey) {
          if (!bytes.empty()) {
            break;  // the bytes before it first
          }
          ++nextUnit_;
          droppingLine_ = true;
          return 0;
        }
        ++nextUnit_;
        atLineStart_ = unit == u'\n';
        utf8_.put(unit, bytes);
      }
    }
  }

 private:
  static constexpr std::size_t kUnitsPerRead = 1024;

  bool readUnits() {
    units_.resize(kUnitsPerRead);
    const std::size_t got = std::min(read_(units_), units_.size());
    units_.resize(got);
    nextUnit_ = 0;
    return got != 0;
  }

  ConsoleUnitsRead read_;
  // Units read but not yet turned into bytes, from `nextUnit_`.
  std::vector<char16_t> units_;
  std::size_t nextUnit_ = 0;
  Utf16ToUtf8 utf8_;
  // Bytes not yet handed on.
  PendingBytes bytes_;
  bool atLineStart_ = true;
  // The rest of a line that began with Ctrl+Z.
  bool droppingLine_ = false;
};

}  // namespace

TokenReader::Fill consoleLineFill(ConsoleUnitsRead read) {
  return ConsoleLineFill(std::move(read));
}

}  // namespace cuepick
