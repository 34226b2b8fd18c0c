#include "console_line.hpp"

#include <utility>

#include "pending_bytes.hpp"

namespace cuepick {
namespace {

// Ctrl+Z: at the start of a console line it ends the input.
constexpr char kEndOfInputKey = 0x1A;

class EditedLineFill {
 public:
  explicit EditedLineFill(LineRead read) : read_(std::move(read)) {}

  std::size_t operator()(std::span<unsigned char> buffer, std::string_view pendingToken) {
    if (bytes_.empty()) {
      const std::string line = read_(pendingToken);
      if (line.empty()) {
        return 0;
      }
      bytes_.storage().assign(line.begin(), line.end());
    }
    return bytes_.handOut(buffer);
  }

 private:
  LineRead read_;
  // The part of the last line not yet handed on.
  PendingBytes bytes_;
};

}  // namespace

TokenReader::Fill editedLineFill(LineRead read) {
  return EditedLineFill(std::move(read));
}

TokenReader::Fill consoleLineFill(LineRead read) {
  return editedLineFill([read = std::move(read)](std::string_view pendingToken) {
    std::string line = read(pendingToken);
    return !line.empty() && line.front() == kEndOfInputKey ? std::string() : line;
  });
}

}  // namespace cuepick
