#include "entry_rendering.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "character_widths.hpp"
#include "utf8.hpp"

namespace cuepick {
namespace {

constexpr int kTabWidth = 8;

// What a combining mark with no character before it is drawn on.
constexpr std::string_view kDottedCircle = "\xE2\x97\x8C";

// What one character of the text is, for the way it is shown.
enum class Kind {
  Shown,      // a printable character, shown as itself
  Mark,       // a combining mark
  Tab,        // blanks to the next tab stop
  Separator,  // line feed, vertical tab, form feed, carriage return: a blank
  Control,    // another C0 character or DEL: ^X
  // On a terminal not set for UTF-8, 0x80 to 0x9F (the 8-bit controls) and
  // 0xA0 (a no-break space in the 8-bit sets): <85>
  EightBitByte,
  C1Control,  // U+0080 to U+009F: <U+0085>
  // A format or other invisible character, a blank that separates
  // nothing, or one whose cells terminals disagree on: <U+200B>
  ByCodePoint,
  Broken  // a broken or cut-short UTF-8 sequence: U+FFFD
};

struct Piece {
  std::size_t length = 1;
  Kind kind = Kind::Shown;
  char32_t codePoint = 0;
};

// The range the byte after a UTF-8 lead byte is in, so that no sequence
// is overlong, a surrogate or beyond U+10FFFF.
std::pair<unsigned char, unsigned char> secondByteRange(unsigned char lead) {
  switch (lead) {
    case 0xE0:
      return {0xA0, 0xBF};
    case 0xED:
      return {0x80, 0x9F};
    case 0xF0:
      return {0x90, 0xBF};
    case 0xF4:
      return {0x80, 0x8F};
    default:
      return {0x80, 0xBF};
  }
}

// The UTF-8 character at `at`: its length and code point, or, for a
// broken sequence, the bytes that could still have begun one (at least 1).
std::pair<std::size_t, std::optional<char32_t>> decodeAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const auto count = static_cast<std::size_t>(utf8::continuationCount(lead));
  std::size_t length = 1;
  char32_t c = lead & (0x3FU >> count);
  while (count > 0 && length <= count && at + length < text.size()) {
    const auto b = static_cast<unsigned char>(text[at + length]);
    const auto [low, high] =
        length == 1 ? secondByteRange(lead) : std::pair<unsigned char, unsigned char>{0x80, 0xBF};
    if (b < low || b > high) {
      break;
    }
    c = (c << 6) | (b & 0x3FU);
    ++length;
  }
  if (count == 0 || length != count + 1) {
    return {length, std::nullopt};
  }
  return {length, c};
}

Kind kindOfUtf8(char32_t c) {
  if (c < 0xA0) {
    return Kind::C1Control;
  }
  if (isInvisible(c) || isBlank(c) || !hasCertainCells(c)) {
    return Kind::ByCodePoint;
  }
  return isCombiningMark(c) ? Kind::Mark : Kind::Shown;
}

Piece pieceAt(std::string_view text, std::size_t at, bool utf8) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead == '\t') {
    return {1, Kind::Tab, lead};
  }
  // The rest of the white space that ends a number: shown as a gap, as a
  // blank or a tab is, whichever key put it in the line.
  if (lead >= '\n' && lead <= '\r') {
    return {1, Kind::Separator, lead};
  }
  if (lead < 0x20 || lead == 0x7F) {
    return {1, Kind::Control, lead};
  }
  if (lead < 0x80) {
    return {1, Kind::Shown, lead};
  }
  if (!utf8) {
    return {1, lead <= 0xA0 ? Kind::EightBitByte : Kind::Shown, lead};
  }
  const auto [length, codePoint] = decodeAt(text, at);
  if (!codePoint) {
    return {length, Kind::Broken, 0};
  }
  return {length, kindOfUtf8(*codePoint), *codePoint};
}

// A character of the text, before it is given its shown form.
struct Unit {
  std::size_t begin = 0;
  std::size_t end = 0;
  Piece first;  // the character itself; the combining marks on it follow
};

// A combining mark goes on a character shown as itself (or on the dotted
// circle of a mark before it); a stand-in or a blank takes none.
bool takesMarks(Kind kind) {
  return kind == Kind::Shown || kind == Kind::Mark;
}

// The character of `text` that starts at `at`, with the combining marks on
// it. Where a character starts depends on the text from there on only.
Unit unitAt(std::string_view text, std::size_t at, bool utf8) {
  const Piece first = pieceAt(text, at, utf8);
  Unit unit{at, at + first.length, first};
  if (takesMarks(first.kind)) {
    while (unit.end < text.size()) {
      const Piece next = pieceAt(text, unit.end, utf8);
      if (next.kind != Kind::Mark) {
        break;
      }
      unit.end += next.length;
    }
  }
  return unit;
}

char hexDigit(unsigned value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return kDigits[value & 0xFU];
}

// "<", `prefix`, `value` in hexadecimal (at least `digits` digits), ">".
std::string bracketed(std::string_view prefix, char32_t value, int digits) {
  int shown = digits;
  while (shown < 8 && (value >> (4U * static_cast<unsigned>(shown))) != 0) {
    ++shown;
  }
  std::string out = "<";
  out += prefix;
  for (int i = shown - 1; i >= 0; --i) {
    out += hexDigit(static_cast<unsigned>(value >> (4U * static_cast<unsigned>(i))));
  }
  out += '>';
  return out;
}

// The columns of a character shown as itself: one cell for the character
// and the marks on it, or, on a console that gives the marks cells of their
// own, the character's cell and one for each column more.
ShownCharacter measured(const Unit& unit, std::string shown, std::size_t baseLength,
                        CellWidths& widths) {
  const int columns = widths.columnsOf(shown);
  int firstColumns = columns;
  if (shown.size() > baseLength) {
    const int base =
        baseLength == 1 ? 1 : widths.columnsOf(std::string_view(shown).substr(0, baseLength));
    firstColumns = std::min(base, columns);
  }
  return {unit.begin, unit.end, std::move(shown), columns, firstColumns};
}

// A stand-in or blanks: ASCII, one column a byte on every terminal.
ShownCharacter standIn(const Unit& unit, std::string shown) {
  const auto columns = static_cast<int>(shown.size());
  return {unit.begin, unit.end, std::move(shown), columns, 1};
}

// Each character of the whole UTF-8 sequences `bytes` by its code point.
std::string codePointsOf(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto [length, codePoint] = decodeAt(bytes, at);
    out += bracketed("U+", codePoint.value_or(0xFFFD), 4);
    at += length;
  }
  return out;
}

// A character shown as itself, or by the code points of `bytes` where its
// first cell is wider than a row of the screen: no terminal can show it
// there, and each one cuts or drops it its own way.
ShownCharacter fitted(const Unit& unit, ShownCharacter shown, std::string_view bytes, int width) {
  if (width > 0 && shown.firstColumns > width) {
    return standIn(unit, codePointsOf(bytes));
  }
  return shown;
}

// The shown form of one character of `text`, written from the logical
// column `column` on a screen `width` columns wide.
ShownCharacter shownCharacter(std::string_view text, const Unit& unit, int column, int width,
                              CellWidths& widths) {
  const std::string_view bytes = text.substr(unit.begin, unit.end - unit.begin);
  switch (unit.first.kind) {
    case Kind::Shown:
      if (bytes.size() == 1) {
        return {unit.begin, unit.end, std::string(bytes), 1, 1};  // ASCII or 8-bit
      }
      return fitted(unit, measured(unit, std::string(bytes), unit.first.length, widths), bytes,
                    width);
    case Kind::Mark:
      return fitted(unit,
                    measured(unit, std::string(kDottedCircle) + std::string(bytes),
                             kDottedCircle.size(), widths),
                    bytes, width);
    case Kind::Tab:
      return standIn(unit,
                     std::string(static_cast<std::size_t>(kTabWidth - column % kTabWidth), ' '));
    case Kind::Separator:
      return standIn(unit, " ");
    case Kind::Control:
      return standIn(unit, {'^', static_cast<char>(unit.first.codePoint ^ 0x40U)});
    case Kind::EightBitByte:
      return standIn(unit, bracketed("", unit.first.codePoint, 2));
    case Kind::C1Control:
    case Kind::ByCodePoint:
      return standIn(unit, bracketed("U+", unit.first.codePoint, 4));
    case Kind::Broken:
      break;
  }
  return measured(unit, std::string(utf8::kReplacementCharacter),
                  utf8::kReplacementCharacter.size(), widths);
}

// Appends the shown forms of `text` from its character at `from` on, with
// the first byte of `text` at `offset` in the line, written from the
// logical column `column` on (wraps ignored) on a screen `width` columns
// wide.
void render(std::string_view text, std::size_t from, std::size_t offset, bool utf8, int column,
            int width, CellWidths& widths, std::vector<ShownCharacter>& out) {
  for (std::size_t at = from; at < text.size();) {
    const Unit unit = unitAt(text, at, utf8);
    ShownCharacter shown = shownCharacter(text, unit, column, width, widths);
    shown.begin += offset;
    shown.end += offset;
    column += std::max(shown.columns, 0);
    out.push_back(std::move(shown));
    at = unit.end;
  }
}

// Where the terminal puts each cell of a line: the cursor, and whether the
// last column is written and the next cell wraps.
struct CellPlacer {
  int width;
  LineLayout& layout;

  // Places one cell and says where it went; a cell of no columns goes
  // where the cursor is.
  ScreenPlace place(int columns) const {
    ScreenPlace& at = layout.end;
    if (columns > 0 && (layout.wrapPending || (at.column > 0 && at.column + columns > width))) {
      ++at.row;
      at.column = 0;
      layout.wrapPending = false;
    }
    const ScreenPlace start = at;
    if (columns > 0) {
      layout.wrapPending = at.column + columns >= width;
      at.column = std::min(at.column + columns, width - 1);
    }
    return start;
  }
};

}  // namespace

std::vector<ShownCharacter> renderLine(std::string_view pendingToken, std::string_view entry,
                                       bool utf8, int startColumn, int width, CellWidths& widths) {
  std::vector<ShownCharacter> characters;
  characters.reserve(pendingToken.size() + entry.size());
  renderPendingToken(pendingToken, utf8, startColumn, width, widths, characters);
  renderEntryFrom(entry, 0, pendingToken.size(), utf8, startColumn, width, widths, characters);
  return characters;
}

void renderPendingToken(std::string_view pendingToken, bool utf8, int startColumn, int width,
                        CellWidths& widths, std::vector<ShownCharacter>& characters) {
  characters.clear();
  render(pendingToken, 0, 0, utf8, std::max(startColumn, 0), width, widths, characters);
}

void renderEntryFrom(std::string_view entry, std::size_t from, std::size_t prefixLength, bool utf8,
                     int startColumn, int width, CellWidths& widths,
                     std::vector<ShownCharacter>& characters) {
  const auto kept = std::partition_point(
      characters.begin(), characters.end(),
      [at = prefixLength + from](const ShownCharacter& c) { return c.begin < at; });
  characters.erase(kept, characters.end());
  int column = std::max(startColumn, 0);
  for (const ShownCharacter& c : characters) {
    column += std::max(c.columns, 0);
  }
  render(entry, from, prefixLength, utf8, column, width, widths, characters);
}

int TableCellWidths::columnsOf(std::string_view shown) {
  if (shown.empty()) {
    return 0;
  }
  const auto [length, codePoint] = decodeAt(shown, 0);
  return codePoint ? cuepick::columnsOf(*codePoint) : 1;
}

LineLayout layOutLine(const std::vector<ShownCharacter>& characters, int width, int startColumn) {
  LineLayout layout;
  layOutLineFrom(characters, width, startColumn, 0, layout);
  return layout;
}

void layOutLineFrom(const std::vector<ShownCharacter>& characters, int width, int startColumn,
                    std::size_t from, LineLayout& layout) {
  // Placed again from the last character before `from` that takes a
  // column: placed from its start, it lands there again, and its start
  // holds no pending wrap. The characters before it keep their places.
  std::size_t restart = std::min({from, characters.size(), layout.starts.size()});
  while (restart > 0 && characters[restart - 1].firstColumns <= 0) {
    --restart;
  }
  if (restart > 0) {
    --restart;
    layout.end = layout.starts[restart];
    layout.wrapPending = false;
  } else {
    layout.end = {0, std::clamp(startColumn, 0, width - 1)};
    layout.wrapPending = false;
  }
  layout.starts.resize(restart);
  const CellPlacer placer{width, layout};
  for (std::size_t i = restart; i < characters.size(); ++i) {
    const ShownCharacter& c = characters[i];
    layout.starts.push_back(placer.place(c.firstColumns));
    for (int cell = std::max(c.firstColumns, 0); cell < c.columns; ++cell) {
      placer.place(1);
    }
  }
}

}  // namespace cuepick
