// The line editor over arbitrary typed bytes and keys, terminal settings,
// widths and consoles.
//
// What it shows must match what it holds: the screen its echo leaves,
// cursor and pending wrap included, is the screen a fresh drawing of the
// line gives, however the line was edited, wrapped, resized and drawn again
// in place; every character of the entry shows in a cell that can be seen;
// a character whose cells terminals disagree on, a blank that separates
// nothing and one wider than the screen are shown by stand-ins; a terminal
// that moves no cursor is written no escape sequence. A released
// line ends with its line feed (or was released by the end-of-file
// character) and is never longer than a terminal's line.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/character_widths.hpp"
#include "console/entry_rendering.hpp"
#include "console/line_editor.hpp"
#include "console/terminal_screen.hpp"
#include "console/vt_sequences.hpp"
#include "console/wine_console_widths.hpp"

namespace {

using cuepick::CellWidths;
using cuepick::DrawSteps;
using cuepick::LineEditingKeys;
using cuepick::LineEditor;
using cuepick::ShownCharacter;
using cuepick::TerminalScreen;
using cuepick::TypedKey;
using cuepick::vtSequencesOf;
using cuepick::wineColumnsOf;
using cuepick::WineConsoleWidths;

constexpr std::size_t kLongestLine = 4095;
constexpr unsigned char kLiteralNext = 0x16;
// A terminal that moves no cursor has no width that the editor writes
// for; its screen is modelled wide enough for most lines.
constexpr int kUnboundedWidth = 2048;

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

// Characters whose shown forms and columns differ: wide, combining, beyond
// the BMP, invisible, controls, broken.
constexpr const char* kCharacters[] = {
    "\xe4\xb8\xad",
    "\xc3\xa9",
    "\xcc\x81",
    "\xcc\x88",
    "\xf0\x9f\x98\x80",
    "\xef\xbc\xa1",
    "\xe2\x80\x8b",
    "\xef\xbb\xbf",
    "\xe2\x80\x8d",
    "\xc2\xad",
    "\xe2\x80\xae",
    "\xe2\x80\xa8",
    "\xef\xb8\x8f",
    "\xe4\xb8",
    "\x80",
    "\t",
    "\xc2\x9b",
    "\xc2\x85",
    "a",
    " ",
    "\xe2\x97\x8c",
    "\x01",
    "\x1b",
    "\x7f",
    "\xf3\xa0\x80\x81",
    "\xe1\x85\x9f",
    "\xe1\x85\xa1",
    "\xed\x9e\xb0",
    "\xcd\xb8",
    "\xf0\x9f\xab\xa8",
    "\xe4\xb7\x80",
    "\xe3\x89\x88",
    "\xc2\xa0",
    "\xe3\x80\x80",
    "\xe2\xa0\x80",
    "\xa0",
    "\x0b",
    "\x0c",
};

// The key to the editor, its drawing appended to `echo` as a terminal gets
// it.
LineEditor::Event take(LineEditor& editor, const TypedKey& key, std::string& echo) {
  DrawSteps steps;
  const LineEditor::Event event = editor.take(key, steps);
  echo += vtSequencesOf(steps);
  return event;
}

TypedKey byteKey(unsigned char byte) {
  return TypedKey::ofText(std::string(1, static_cast<char>(byte)));
}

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

// The settings the screen is modelled with.
struct Display {
  bool utf8 = false;
  bool movesCursor = true;
  bool wineConsole = false;
  int startColumn = 0;

  int modelWidth(int width) const { return movesCursor ? width : kUnboundedWidth; }
  TerminalScreen::ColumnsOf columns() const { return wineConsole ? &wineColumnsOf : nullptr; }
};

// The terminal the editor writes to, from the row its line starts on.
struct Terminal {
  Terminal(const Display& display, int width)
      : screen(display.modelWidth(width), display.utf8, display.columns()) {
    screen.feed(moveRight(display.startColumn));  // the prompt before the line
  }
  TerminalScreen screen;
  int firstRow = 0;
};

// The line's characters, as the editor shows them, and where they land.
struct Drawn {
  std::vector<ShownCharacter> characters;
  cuepick::LineLayout layout;
};

Drawn drawnLine(const LineEditor& editor, std::string_view prefix, const Display& display,
                int width) {
  WineConsoleWidths wine;
  cuepick::TableCellWidths table;
  CellWidths& widths = display.wineConsole ? static_cast<CellWidths&>(wine) : table;
  Drawn drawn;
  drawn.characters =
      cuepick::renderLine(prefix, editor.entry(), display.utf8, display.startColumn, width, widths);
  drawn.layout =
      cuepick::layOutLine(drawn.characters, display.modelWidth(width), display.startColumn);
  return drawn;
}

bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Every character of the entry shows on the screen where the line puts it,
// in a cell that can be seen (a blank only for white space).
void requireEntryVisible(const Terminal& terminal, const Drawn& drawn, const LineEditor& editor,
                         std::string_view prefix) {
  std::size_t covered = prefix.size();
  for (std::size_t i = 0; i < drawn.characters.size(); ++i) {
    const ShownCharacter& c = drawn.characters[i];
    if (c.begin < prefix.size()) {
      continue;
    }
    require(c.begin == covered && c.end > c.begin);
    covered = c.end;
    const cuepick::ScreenPlace& at = drawn.layout.starts[i];
    const int row = terminal.firstRow + at.row;
    const std::string cell = terminal.screen.cellAt(row, at.column);
    require(!cell.empty() && c.text.compare(0, cell.size(), cell) == 0);
    if (!isBlank(c.text) && isBlank(cell)) {
      // A blank with a mark that the console shows in the cell after it.
      require(c.columns > c.firstColumns);
      const int next = at.column + std::max(c.firstColumns, 1);
      const int width = terminal.screen.width();
      require(!isBlank(next < width ? terminal.screen.cellAt(row, next)
                                    : terminal.screen.cellAt(row + 1, 0)));
    }
  }
  require(covered == prefix.size() + editor.entry().size());
}

// Characters whose cells terminals were seen to disagree on (the Hangul
// medial vowels and final consonants, code points unassigned in the table's
// Unicode version) and blanks that end no number.
bool inDispute(char32_t c) {
  const auto within = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  return within(0x1160, 0x11FF) || within(0xD7B0, 0xD7FF) || c == 0x0378 || c == 0x1FAE8 ||
         c == 0x00A0 || within(0x2000, 0x200A) || c == 0x3000 || c == 0x2800;
}

// The first character of a whole UTF-8 sequence; none for a broken one.
std::optional<char32_t> firstCodePoint(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes.front());
  const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (lead >= 0x80 && (lead < 0xC2 || length > bytes.size())) {
    return std::nullopt;
  }
  char32_t c = length == 1 ? lead : lead & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3FU);
  }
  return c;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

// The columns the display gives a character: the console's own count where
// it counts otherwise, else the table's, which the terminal agrees with for
// every character shown as itself.
int columnsOnScreen(const Display& display, char32_t c) {
  const TerminalScreen::ColumnsOf counted = display.columns();
  return counted != nullptr ? counted(c) : cuepick::columnsOf(c);
}

// A character in dispute, and one whose first cell is wider than the
// screen, is shown by a stand-in: ASCII, alike on every terminal.
void requireUncertainCellsStandIn(const Drawn& drawn, std::string_view line, const Display& display,
                                  int width) {
  for (const ShownCharacter& c : drawn.characters) {
    const std::string_view bytes = line.substr(c.begin, c.end - c.begin);
    const auto b = static_cast<unsigned char>(bytes.front());
    if (!display.utf8) {
      require(b != 0xA0 || isAscii(c.text));  // the no-break space of the 8-bit sets
      continue;
    }
    const std::optional<char32_t> first = firstCodePoint(bytes);
    if (first && (inDispute(*first) || columnsOnScreen(display, *first) > width)) {
      require(isAscii(c.text));
    }
  }
}

// The screen from the line's first row on equals a fresh drawing of it.
void requireAgrees(const Terminal& terminal, const LineEditor& editor, const Display& display,
                   int width) {
  LineEditor fresh = editor;
  Terminal drawn(display, width);
  drawn.screen.feed(vtSequencesOf(fresh.echoOfEntry()));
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

// What the fuzzer knows of the line that the editor does not say: the text
// shown before the entry.
struct Line {
  std::string prefix;
};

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
  keys.literalNext = in.ConsumeBool() ? std::optional(kLiteralNext) : key(in);
  keys.utf8 = in.ConsumeBool();
  keys.echoControl = in.ConsumeBool();
  keys.ignoreCarriageReturn = in.ConsumeBool();
  keys.carriageReturnIsNewLine = in.ConsumeBool();
  keys.newLineIsCarriageReturn = in.ConsumeBool();
  keys.movesCursor = in.ConsumeIntegralInRange(0, 3) != 0;
  keys.echo = true;
  Display display;
  display.utf8 = keys.utf8;
  display.movesCursor = keys.movesCursor;
  display.wineConsole = keys.utf8 && in.ConsumeBool();
  display.startColumn = in.ConsumeIntegralInRange(0, 8);
  int width = in.ConsumeIntegralInRange(1, 24);

  WineConsoleWidths wine;
  LineEditor editor(keys);
  if (display.wineConsole) {
    editor.setCellWidths(&wine);
  }
  editor.setWidth(width);
  editor.setStartColumn(display.startColumn);
  Line line{in.ConsumeRandomLengthString(12)};
  editor.setPendingToken(line.prefix);
  auto terminal = std::make_unique<Terminal>(display, width);
  terminal->screen.feed(vtSequencesOf(editor.echoOfEntry()));
  // After a signal the line is dropped and drawn again on a row of its own
  // with the next key that changes the screen.
  bool drawnFromNextKey = false;

  while (in.remaining_bytes() > 0) {
    std::string echo;
    LineEditor::Event event = LineEditor::Event::Editing;
    bool newLine = false;
    switch (in.ConsumeIntegralInRange(0, 11)) {
      case 0: {
        // The terminal resized, its screen cleared and drawn again.
        width = in.ConsumeIntegralInRange(1, 24);
        editor.setWidth(width);
        terminal = std::make_unique<Terminal>(display, width);
        terminal->screen.feed(vtSequencesOf(editor.echoOfEntry()));
        drawnFromNextKey = false;
        break;
      }
      case 1: {
        // Resized without a cleared screen (as xterm does it: the rows
        // cut, not wrapped again), or continued: the line drawn again
        // where it is.
        // The prompt before the line stays where it is: the widths keep
        // its start column on the screen.
        if (in.ConsumeBool() && width > display.startColumn) {
          width = in.ConsumeIntegralInRange(display.startColumn + 1, 24);
          editor.setWidth(width);
          terminal->screen.resize(display.modelWidth(width));
        }
        echo = vtSequencesOf(editor.redrawInPlace());
        if (!keys.movesCursor && !echo.empty() && echo.front() == '\n') {
          // There the line is drawn again on a row of its own.
          terminal->screen.feed("\n");
          terminal->firstRow = terminal->screen.row();
          echo.erase(0, 1);
        }
        drawnFromNextKey = false;
        break;
      }
      case 2:
        event = take(editor, typedKey(in), echo);
        break;
      case 3:
        // A key quoted.
        event = take(editor, byteKey(kLiteralNext), echo);
        terminal->screen.feed(echo);
        echo.clear();
        if (event == LineEditor::Event::Editing && in.remaining_bytes() > 0) {
          event = take(editor, typedKey(in), echo);
        }
        break;
      default: {
        const auto byte = in.ConsumeIntegral<unsigned char>();
        event = take(editor, byteKey(byte), echo);
        newLine = (byte == '\r' && !keys.ignoreCarriageReturn && keys.carriageReturnIsNewLine) ||
                  (byte == '\n' && !keys.newLineIsCarriageReturn);
        break;
      }
    }
    terminal->screen.feed(echo);
    if (!keys.movesCursor) {
      require(echo.find('\x1b') == std::string::npos);
    }
    switch (event) {
      case LineEditor::Event::Editing:
        break;
      case LineEditor::Event::Released: {
        const std::string released = editor.release();
        require(released.size() <= kLongestLine + 1);
        if (newLine && !released.empty() && released.back() == '\n') {
          line.prefix.clear();
          // The program writes its next prompt on the new row.
          terminal->firstRow = terminal->screen.row();
          terminal->screen.feed(moveRight(display.startColumn));
        } else {
          require(!newLine);
          line.prefix += released;  // released at the end-of-file key: shown before what comes next
        }
        break;
      }
      case LineEditor::Event::Interrupt:
      case LineEditor::Event::Quit:
      case LineEditor::Event::Suspend:
        if (in.ConsumeBool()) {
          // Stopped and continued: the screen drawn again.
          terminal = std::make_unique<Terminal>(display, width);
          terminal->screen.feed(vtSequencesOf(editor.echoOfEntry()));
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
    const Drawn drawn = drawnLine(editor, line.prefix, display, width);
    if (!display.movesCursor && drawn.layout.end.row > 0) {
      return 0;  // longer than the modelled row: BS cannot go back over its wrap
    }
    requireAgrees(*terminal, editor, display, width);
    requireEntryVisible(*terminal, drawn, editor, line.prefix);
    requireUncertainCellsStandIn(drawn, line.prefix + editor.entry(), display, width);
  }
  return 0;
}
