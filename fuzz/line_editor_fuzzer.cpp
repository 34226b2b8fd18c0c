// The line editor over arbitrary typed bytes and terminal settings.
//
// What it shows must match what it holds: the cursor, followed through the
// echo, stands exactly as far right of the line's start as the line typed so
// far takes on the screen, so an erase never leaves a character visible or
// goes back past the prompt. A released line ends with its line feed (or was
// pushed out by the end-of-file character) and is never longer than a
// terminal's line.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/line_editor.hpp"

namespace {

using cuepick::LineEditingKeys;
using cuepick::LineEditor;

constexpr std::size_t kLongestLine = 4095;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// A screen row as far as the cursor column goes, counted from the line's
// start. Control characters are only ever echoed as ^X here.
class Row {
 public:
  explicit Row(bool utf8) : utf8_(utf8) {}

  void show(std::string_view echo) {
    for (const char c : echo) {
      const auto b = static_cast<unsigned char>(c);
      if (b == '\b') {
        require(column_ > 0);  // never back past the prompt
        --column_;
      } else if (b == '\t') {
        column_ = (column_ / 8 + 1) * 8;
      } else if (b == '\n') {
        column_ = 0;
      } else if (!(utf8_ && (b & 0xC0) == 0x80)) {
        ++column_;
      }
    }
  }
  std::size_t column() const { return column_; }
  void startLine() { column_ = 0; }

 private:
  bool utf8_;
  std::size_t column_ = 0;
};

std::optional<unsigned char> key(FuzzedDataProvider& in) {
  const auto b = in.ConsumeIntegral<unsigned char>();
  // Mostly control characters, as terminals have them.
  if (b >= 0xE0) {
    return std::nullopt;
  }
  return static_cast<unsigned char>(b % 0x20 == 0x0A ? 0x7F : b % 0x20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  LineEditingKeys keys;
  keys.erase = key(in);
  keys.kill = key(in);
  keys.wordErase = key(in);
  keys.endOfFile = key(in);
  keys.interrupt = key(in);
  keys.quit = key(in);
  keys.suspend = key(in);
  keys.literalNext = key(in);
  keys.utf8 = in.ConsumeBool();
  keys.ignoreCarriageReturn = in.ConsumeBool();
  keys.carriageReturnIsNewLine = in.ConsumeBool();
  keys.newLineIsCarriageReturn = in.ConsumeBool();
  const bool redrawAfterSignals = in.ConsumeBool();
  keys.echo = true;
  keys.echoControl = true;

  LineEditor editor(keys);
  Row row(keys.utf8);
  Row entryWidth(keys.utf8);
  std::string echo;
  while (in.remaining_bytes() > 0) {
    echo.clear();
    const LineEditor::Event event = editor.take(in.ConsumeIntegral<unsigned char>(), echo);
    row.show(echo);
    switch (event) {
      case LineEditor::Event::Editing:
        break;
      case LineEditor::Event::Released: {
        const std::string line = editor.release();
        require(line.size() <= kLongestLine + 1);
        require(line.find('\n') == std::string::npos || line.find('\n') == line.size() - 1 ||
                keys.literalNext);
        row.startLine();
        break;
      }
      case LineEditor::Event::Interrupt:
      case LineEditor::Event::Quit:
      case LineEditor::Event::Suspend:
        // What the console does when the program lives on: the line shown
        // again on a fresh row, or dropped.
        row.startLine();
        if (redrawAfterSignals) {
          row.show(editor.echoOfEntry());
        } else {
          editor.discardEntry();
        }
        break;
    }
    entryWidth.startLine();
    entryWidth.show(editor.echoOfEntry());
    require(row.column() == entryWidth.column());
  }
  return 0;
}
