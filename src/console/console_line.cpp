#include "console_line.hpp"

#include <utility>

#include "pending_bytes.hpp"

namespace cuepick {
namespace {

// Ctrl+Z: at the start of a console line it ends the input.
constexpr char kEndOfInputKey = 0x1A;

class ConsoleLineFill {
 public:
  explicit ConsoleLineFill(ConsoleLineRead read) : read_(std::move(read)) {}

  std::size_t operator()(std::span<unsigned char> buffer) {
    if (bytes_.empty()) {
      const std::string line = read_();
      if (line.empty() || line.front() == kEndOfInputKey) {
        return 0;
      }
      bytes_.storage().assign(line.begin(), line.end());
    }
    return bytes_.handOut(buffer);
  }

 private:
  ConsoleLineRead read_;
  // The part of the last line not yet handed on.
  PendingBytes bytes_;
};

}  // namespace

TokenReader::Fill consoleLineFill(ConsoleLineRead read) {
  return ConsoleLineFill(std::move(read));
}

}  // namespace cuepick
