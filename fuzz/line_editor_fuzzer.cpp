// The line editor over arbitrary typed bytes and keys, terminal settings
// and widths.
//
// What it shows must match what it holds: the screen its echo leaves,
// cursor and pending wrap included, is the screen a fresh drawing of the
// line gives, however the line was edited and wrapped. A released line ends
// with its line feed (or was pushed out by the end-of-file character) and is
// never longer than a terminal's line.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "console/line_editor.hpp"
#include "console/terminal_screen.hpp"

namespace {

using cuepick::LineEditingKeys;
using cuepick::LineEditor;
using cuepick::TerminalScreen;
using cuepick::TypedKey;

constexpr std::size_t kLongestLine = 4095;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::optional<unsigned char> key(FuzzedDataProvider& in) {
  const auto b = in.ConsumeIntegral<unsigned char>();
  // Mostly control characters, as terminals have them.
  if (b >= 0xE0) {
    return std::nullopt;
  }
  return static_cast<unsigned char>(b % 0x20 == 0x0A ? 0x7F : b % 0x20);
}

// Characters whose columns differ: wide, combining, beyond the BMP, broken.
constexpr const char* kCharacters[] = {
    "\xe4\xb8\xad", "\xc3\xa9",     "\xcc\x81", "\xf0\x9f\x98\x80",
    "\xef\xbc\xa1", "\xe2\x80\x8b", "\xe4\xb8", "\x80",
    "\t",           "\xc2\x9b",     "a",
};

TypedKey typedKey(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
      return TypedKey::of(TypedKey::Kind::Left);
    case 1:
      return TypedKey::of(TypedKey::Kind::Right);
    case 2:
      return TypedKey::of(TypedKey::Kind::Home);
    case 3:
      return TypedKey::of(TypedKey::Kind::End);
    case 4:
      return TypedKey::of(TypedKey::Kind::Delete);
    case 5:
      return TypedKey::of(TypedKey::Kind::Ignored);
    default:
      return TypedKey::ofText(
          kCharacters[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCharacters) - 1)]);
  }
}

std::string moveRight(int columns) {
  return columns > 0 ? "\x1b[" + std::to_string(columns) + "C" : std::string();
}

// The terminal the editor writes to, from the row its line starts on.
struct Terminal {
  Terminal(int width, bool utf8, int startColumn) : screen(width, utf8) {
    screen.feed(moveRight(startColumn));  // the prompt before the line
  }
  TerminalScreen screen;
  int firstRow = 0;
};

// The screen from the line's first row on equals a fresh drawing of it.
void requireAgrees(const Terminal& terminal, const LineEditor& editor, int width, bool utf8,
                   int startColumn) {
  LineEditor fresh = editor;
  Terminal drawn(width, utf8, startColumn);
  drawn.screen.feed(fresh.echoOfEntry());
  const auto shown = terminal.screen.rows();
  const auto expected = drawn.screen.rows();
  for (std::size_t row = 0; row + static_cast<std::size_t>(terminal.firstRow) < shown.size();
       ++row) {
    const std::string& want = row < expected.size() ? expected[row] : std::string();
    require(shown[row + static_cast<std::size_t>(terminal.firstRow)] == want);
  }
  require(terminal.screen.row() - terminal.firstRow == drawn.screen.row());
  require(terminal.screen.column() == drawn.screen.column());
  require(terminal.screen.wrapPending() == drawn.screen.wrapPending());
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
  keys.echoControl = in.ConsumeBool();
  keys.ignoreCarriageReturn = in.ConsumeBool();
  keys.carriageReturnIsNewLine = in.ConsumeBool();
  keys.newLineIsCarriageReturn = in.ConsumeBool();
  keys.echo = true;
  int width = in.ConsumeIntegralInRange(1, 24);
  const int startColumn = in.ConsumeIntegralInRange(0, 8);

  LineEditor editor(keys);
  editor.setWidth(width);
  editor.setStartColumn(startColumn);
  editor.setShownPrefix(in.ConsumeRandomLengthString(12));
  auto terminal = std::make_unique<Terminal>(width, keys.utf8, startColumn);
  terminal->screen.feed(editor.echoOfEntry());
  // After a signal the line is dropped and drawn again on a row of its own
  // with the next key that changes the screen.
  bool drawnFromNextKey = false;

  while (in.remaining_bytes() > 0) {
    std::string echo;
    LineEditor::Event event = LineEditor::Event::Editing;
    bool newLine = false;
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0: {
        // The terminal resized: the caller draws the screen again.
        width = in.ConsumeIntegralInRange(1, 24);
        editor.setWidth(width);
        terminal = std::make_unique<Terminal>(width, keys.utf8, startColumn);
        terminal->screen.feed(editor.echoOfEntry());
        drawnFromNextKey = false;
        break;
      }
      case 1:
        event = editor.take(typedKey(in), echo);
        break;
      default: {
        const auto byte = in.ConsumeIntegral<unsigned char>();
        event = editor.take(byte, echo);
        newLine = (byte == '\r' && !keys.ignoreCarriageReturn && keys.carriageReturnIsNewLine) ||
                  (byte == '\n' && !keys.newLineIsCarriageReturn);
        break;
      }
    }
    terminal->screen.feed(echo);
    switch (event) {
      case LineEditor::Event::Editing:
        break;
      case LineEditor::Event::Released: {
        const std::string line = editor.release();
        require(line.size() <= kLongestLine + 1);
        if (newLine) {
          require(!line.empty() && line.back() == '\n');
          // The program writes its next prompt on the new row.
          terminal->firstRow = terminal->screen.row();
          terminal->screen.feed(moveRight(startColumn));
        }
        break;
      }
      case LineEditor::Event::Interrupt:
      case LineEditor::Event::Quit:
      case LineEditor::Event::Suspend:
        if (in.ConsumeBool()) {
          // Stopped and continued: the screen drawn again.
          terminal = std::make_unique<Terminal>(width, keys.utf8, startColumn);
          terminal->screen.feed(editor.echoOfEntry());
        } else {
          editor.discardEntry();
          terminal->firstRow = terminal->screen.row();
          drawnFromNextKey = true;
          continue;
        }
        break;
    }
    if (drawnFromNextKey && echo.empty()) {
      continue;
    }
    drawnFromNextKey = false;
    requireAgrees(*terminal, editor, width, keys.utf8, startColumn);
  }
  return 0;
}
