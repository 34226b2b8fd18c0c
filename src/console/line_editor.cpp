#include "line_editor.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace cuepick {
namespace {

// The longest line a terminal keeps (Linux: 4095 bytes and the line feed);
// what is typed past it is dropped, as there. It also bounds the work of
// each key, which lays out the whole line.
constexpr std::size_t kLongestLine = 4095;

constexpr bool is(std::optional<unsigned char> key, unsigned char byte) {
  return key && *key == byte;
}

// What a word is made of for the word-erase character.
constexpr bool isWordCharacter(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

// From a row of the line to a place on the same or another row.
std::string moveTo(int fromRow, int toRow, int toColumn) {
  std::string out = "\r";
  if (toRow < fromRow) {
    out += "\x1b[" + std::to_string(fromRow - toRow) + "A";
  } else if (toRow > fromRow) {
    out += "\x1b[" + std::to_string(toRow - fromRow) + "B";
  }
  if (toColumn > 0) {
    out += "\x1b[" + std::to_string(toColumn) + "C";
  }
  return out;
}

// The row the terminal's cursor is on.
int cursorRow(const LineLayout& layout, std::size_t cursor) {
  return cursor < layout.starts.size() ? layout.starts[cursor].row : layout.end.row;
}

bool atEnd(const std::vector<ShownCharacter>& characters, std::size_t cursor) {
  return cursor >= characters.size();
}

// What is written for the characters from `from` on.
std::string textFrom(const std::vector<ShownCharacter>& characters, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < characters.size(); ++i) {
    out += characters[i].text;
  }
  return out;
}

// How many characters both lines begin with, shown in the same places.
std::size_t commonStart(const std::vector<ShownCharacter>& a, const LineLayout& aLayout,
                        const std::vector<ShownCharacter>& b, const LineLayout& bLayout) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n] && aLayout.starts[n] == bLayout.starts[n]) {
    ++n;
  }
  return n;
}

// Blanks `columns` columns back from the cursor, leaving it there.
std::string eraseBack(int columns) {
  const auto n = static_cast<std::size_t>(std::max(columns, 0));
  return std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b');
}

}  // namespace

LineEditor::Event LineEditor::take(const TypedKey& key, std::string& echo) {
  if (key.kind == TypedKey::Kind::Text && key.text.size() == 1) {
    return takeByte(static_cast<unsigned char>(key.text.front()), echo);
  }
  // Only a character is quoted; any other key does what it does alone.
  quoteNext_ = false;
  switch (key.kind) {
    case TypedKey::Kind::Text:
      insert(key.text);
      break;
    case TypedKey::Kind::Left:
    case TypedKey::Kind::Right:
    case TypedKey::Kind::Home:
    case TypedKey::Kind::End:
      moveCursor(key.kind);
      break;
    case TypedKey::Kind::Delete:
      deleteAtCursor();
      break;
    case TypedKey::Kind::Ignored:
    case TypedKey::Kind::Failed:
      return Event::Editing;
  }
  update(echo);
  return Event::Editing;
}

LineEditor::Event LineEditor::take(unsigned char byte, std::string& echo) {
  return takeByte(byte, echo);
}

LineEditor::Event LineEditor::takeByte(unsigned char byte, std::string& echo) {
  if (std::exchange(quoteNext_, false)) {
    insert(std::string(1, static_cast<char>(byte)));
    update(echo);
    return Event::Editing;
  }
  if (const std::optional<Event> signal = signalOf(byte)) {
    return raise(*signal, byte, echo);
  }
  const std::optional<unsigned char> c = mapped(byte);
  if (!c) {
    return Event::Editing;
  }
  if (*c == '\n') {
    return releaseLine(echo);
  }
  if (is(keys_.endOfFile, *c)) {
    return pushOutLine(echo);
  }
  edit(*c);
  update(echo);
  return Event::Editing;
}

std::optional<LineEditor::Event> LineEditor::signalOf(unsigned char byte) const {
  if (is(keys_.interrupt, byte)) {
    return Event::Interrupt;
  }
  if (is(keys_.quit, byte)) {
    return Event::Quit;
  }
  if (is(keys_.suspend, byte)) {
    return Event::Suspend;
  }
  return std::nullopt;
}

LineEditor::Event LineEditor::raise(Event signal, unsigned char byte, std::string& echo) {
  // Shown after the line, which stays for the caller; whatever comes next
  // starts on a row of its own.
  const std::size_t kept = std::exchange(cursor_, entry_.size());
  update(echo);
  cursor_ = kept;
  if (keys_.echo) {
    if (keys_.echoControl) {
      echo += '^';
      echo += static_cast<char>(byte ^ 0x40U);
    }
    echo += '\n';
  }
  state_ = Shown::FreshRow;
  return signal;
}

std::optional<unsigned char> LineEditor::mapped(unsigned char byte) const {
  if (byte == '\r') {
    if (keys_.ignoreCarriageReturn) {
      return std::nullopt;
    }
    return keys_.carriageReturnIsNewLine ? '\n' : byte;
  }
  if (byte == '\n' && keys_.newLineIsCarriageReturn) {
    return '\r';
  }
  return byte;
}

LineEditor::Event LineEditor::releaseLine(std::string& echo) {
  cursor_ = entry_.size();
  update(echo);
  if (keys_.echo) {
    echo += '\n';
  }
  released_ = std::exchange(entry_, {});
  released_ += '\n';
  cursor_ = 0;
  prefix_.clear();
  state_ = Shown::NothingYet;
  return Event::Released;
}

LineEditor::Event LineEditor::pushOutLine(std::string& echo) {
  // The line stays on the screen, now before what is typed next.
  cursor_ = entry_.size();
  update(echo);
  released_ = std::exchange(entry_, {});
  prefix_ += released_;
  cursor_ = 0;
  update(echo);
  return Event::Released;
}

void LineEditor::edit(unsigned char c) {
  if (is(keys_.erase, c)) {
    eraseBefore();
  } else if (is(keys_.kill, c)) {
    discardEntry();
  } else if (is(keys_.wordErase, c)) {
    eraseWordBefore();
  } else if (is(keys_.literalNext, c)) {
    quoteNext_ = true;
  } else {
    insert(std::string(1, static_cast<char>(c)));
  }
}

std::string LineEditor::release() {
  return std::exchange(released_, {});
}

void LineEditor::discardEntry() {
  entry_.clear();
  cursor_ = 0;
}

void LineEditor::setWidth(int columns) {
  width_ = columns;
}

void LineEditor::setStartColumn(int column) {
  startColumn_ = std::max(column, 0);
}

void LineEditor::setShownPrefix(std::string text) {
  prefix_ = std::move(text);
}

std::string LineEditor::echoOfEntry() {
  state_ = Shown::NothingYet;
  std::string echo;
  update(echo);
  return echo;
}

std::string LineEditor::redrawInPlace() {
  std::string echo;
  if (keys_.echo && state_ == Shown::Drawn) {
    if (keys_.movesCursor) {
      echo = backToStart();
      state_ = Shown::NothingYet;
    } else {
      echo += '\n';
      state_ = Shown::FreshRow;
    }
  }
  update(echo);
  return echo;
}

void LineEditor::setCellWidths(CellWidths* widths) {
  cellWidths_ = widths;
}

void LineEditor::insert(std::string_view text) {
  if (entry_.size() + text.size() > kLongestLine) {
    return;
  }
  // Built anew rather than by insert(), in which g++ 12 sees an overlap
  // that cannot be (-Wrestrict).
  std::string longer;
  longer.reserve(entry_.size() + text.size());
  longer.append(entry_, 0, cursor_).append(text).append(entry_, cursor_);
  entry_ = std::move(longer);
  cursor_ += text.size();
  // A byte that completes the character before it moves the cursor past
  // that character.
  settleCursor(true);
}

void LineEditor::settleCursor(bool forward) {
  const std::vector<std::size_t> boundaries = entryBoundaries();
  const auto at = std::lower_bound(boundaries.begin(), boundaries.end(), cursor_);
  cursor_ = forward || *at == cursor_ ? *at : *std::prev(at);
}

void LineEditor::eraseBefore() {
  const std::vector<std::size_t> boundaries = entryBoundaries();
  const auto at = std::find(boundaries.begin(), boundaries.end(), cursor_);
  if (at == boundaries.begin()) {
    return;
  }
  const std::size_t start = *std::prev(at);
  entry_.erase(start, cursor_ - start);
  cursor_ = start;
  // The bytes on each side may now make one character (a broken UTF-8
  // sequence made whole): the cursor goes before it.
  settleCursor(false);
}

void LineEditor::eraseWordBefore() {
  // Back over what follows the last word, then over the word.
  bool inWord = false;
  while (cursor_ > 0) {
    const bool wordCharacter = isWordCharacter(static_cast<unsigned char>(entry_[cursor_ - 1]));
    if (!wordCharacter && inWord) {
      break;
    }
    inWord = inWord || wordCharacter;
    eraseBefore();
  }
}

void LineEditor::deleteAtCursor() {
  if (!keys_.movesCursor) {
    return;  // the line is edited at its end only
  }
  const std::vector<std::size_t> boundaries = entryBoundaries();
  const auto at = std::find(boundaries.begin(), boundaries.end(), cursor_);
  if (at == boundaries.end() || std::next(at) == boundaries.end()) {
    return;
  }
  entry_.erase(cursor_, *std::next(at) - cursor_);
  settleCursor(false);
}

void LineEditor::moveCursor(TypedKey::Kind kind) {
  if (!keys_.movesCursor) {
    return;  // the line is edited at its end only
  }
  const std::vector<std::size_t> boundaries = entryBoundaries();
  const auto at = std::find(boundaries.begin(), boundaries.end(), cursor_);
  switch (kind) {
    case TypedKey::Kind::Left:
      if (at != boundaries.begin()) {
        cursor_ = *std::prev(at);
      }
      break;
    case TypedKey::Kind::Right:
      if (std::next(at) != boundaries.end()) {
        cursor_ = *std::next(at);
      }
      break;
    case TypedKey::Kind::Home:
      cursor_ = 0;
      break;
    default:
      cursor_ = entry_.size();
      break;
  }
}

std::vector<std::size_t> LineEditor::entryBoundaries() const {
  return characterBoundaries(entry_, keys_.utf8);
}

LineEditor::Drawing LineEditor::drawingOfLine() {
  TableCellWidths table;
  CellWidths* const widths = cellWidths_ != nullptr ? cellWidths_ : &table;
  Drawing drawing;
  drawing.characters = renderLine(prefix_, entry_, keys_.utf8, startColumn_, width(), *widths);
  drawing.layout = layOutLine(drawing.characters, width(), startColumn_);
  drawing.firstColumn = firstColumn();
  const std::size_t at = prefix_.size() + cursor_;
  drawing.cursor = static_cast<std::size_t>(
      std::partition_point(drawing.characters.begin(), drawing.characters.end(),
                           [at](const ShownCharacter& c) { return c.begin < at; }) -
      drawing.characters.begin());
  return drawing;
}

void LineEditor::update(std::string& echo) {
  Drawing now = drawingOfLine();
  if (keys_.echo) {
    echo += changeTo(now);
  }
  shown_ = std::move(now);
  state_ = Shown::Drawn;
}

std::string LineEditor::changeTo(const Drawing& now) const {
  if (!keys_.movesCursor) {
    return changeAtEndTo(now);
  }
  switch (state_) {
    case Shown::NothingYet:
      return drawWhole(now);
    case Shown::FreshRow:
      return moveTo(0, 0, firstColumn()) + drawWhole(now);
    case Shown::Drawn:
      break;
  }
  const std::vector<ShownCharacter>& was = shown_.characters;
  const std::size_t common = commonStart(was, shown_.layout, now.characters, now.layout);
  const bool wasAtEnd = atEnd(was, shown_.cursor);
  const bool isAtEnd = atEnd(now.characters, now.cursor);
  if (common == was.size() && common == now.characters.size()) {
    return moveCursorTo(now);
  }
  if (wasAtEnd && isAtEnd && common == was.size()) {
    return textFrom(now.characters, common);  // typed at the end
  }
  if (wasAtEnd && isAtEnd && common == now.characters.size() && common + 1 == was.size() &&
      !shown_.layout.wrapPending && !now.layout.wrapPending &&
      shown_.layout.end.row == now.layout.end.row) {
    // The last character erased, on the row the cursor is on.
    return eraseBack(shown_.layout.end.column - now.layout.end.column);
  }
  return backToStart() + drawWhole(now);
}

std::string LineEditor::changeAtEndTo(const Drawing& now) const {
  // The cursor is always at the end of the line there.
  if (state_ != Shown::Drawn) {
    const int blanks = state_ == Shown::FreshRow ? startColumn_ : 0;
    return std::string(static_cast<std::size_t>(blanks), ' ') + textFrom(now.characters, 0);
  }
  const std::vector<ShownCharacter>& was = shown_.characters;
  std::size_t common = 0;
  while (common < was.size() && common < now.characters.size() &&
         was[common] == now.characters[common]) {
    ++common;
  }
  int erased = 0;
  for (std::size_t i = common; i < was.size(); ++i) {
    erased += std::max(was[i].columns, 0);
  }
  return eraseBack(erased) + textFrom(now.characters, common);
}

std::string LineEditor::moveCursorTo(const Drawing& now) const {
  if (now.cursor == shown_.cursor) {
    return {};
  }
  if (atEnd(now.characters, now.cursor) && now.layout.wrapPending) {
    // The cursor cannot be put into a pending wrap; drawing the line
    // leaves it there.
    return backToStart() + drawWhole(now);
  }
  const ScreenPlace to =
      atEnd(now.characters, now.cursor) ? now.layout.end : now.layout.starts[now.cursor];
  return moveTo(cursorRow(shown_.layout, shown_.cursor), to.row, to.column);
}

std::string LineEditor::backToStart() const {
  // Where the line started, when it was drawn on a narrower screen: what
  // it wrote before the start column now is cleared too.
  const int from = std::min(shown_.firstColumn, firstColumn());
  std::string out = moveTo(cursorRow(shown_.layout, shown_.cursor), 0, from) + "\x1b[J";
  if (firstColumn() > from) {
    out += "\x1b[" + std::to_string(firstColumn() - from) + "C";
  }
  return out;
}

std::string LineEditor::drawWhole(const Drawing& now) {
  std::string out = textFrom(now.characters, 0);
  if (!atEnd(now.characters, now.cursor)) {
    const ScreenPlace& to = now.layout.starts[now.cursor];
    out += moveTo(now.layout.end.row, to.row, to.column);
  }
  return out;
}

}  // namespace cuepick
