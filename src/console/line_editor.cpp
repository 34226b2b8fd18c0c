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
void moveTo(int fromRow, int toRow, int toColumn, DrawSteps& steps) {
  steps.push_back(DrawStep::of(DrawStep::Kind::CarriageReturn));
  if (toRow < fromRow) {
    steps.push_back(DrawStep::of(DrawStep::Kind::CursorUp, fromRow - toRow));
  } else if (toRow > fromRow) {
    steps.push_back(DrawStep::of(DrawStep::Kind::CursorDown, toRow - fromRow));
  }
  if (toColumn > 0) {
    steps.push_back(DrawStep::of(DrawStep::Kind::CursorRight, toColumn));
  }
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

// The characters from `from` on, which end the line: `wrapPending` when its
// last cell is the row's last column.
void drawTextFrom(const std::vector<ShownCharacter>& characters, std::size_t from, bool wrapPending,
                  DrawSteps& steps) {
  if (from < characters.size()) {
    steps.push_back(DrawStep::ofText(textFrom(characters, from), wrapPending));
  }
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
void eraseBack(int columns, DrawSteps& steps) {
  if (columns <= 0) {
    return;
  }
  steps.push_back(DrawStep::of(DrawStep::Kind::Backspace, columns));
  steps.push_back(DrawStep::ofText(std::string(static_cast<std::size_t>(columns), ' ')));
  steps.push_back(DrawStep::of(DrawStep::Kind::Backspace, columns));
}

}  // namespace

LineEditor::Event LineEditor::take(const TypedKey& key, DrawSteps& steps) {
  if (key.kind == TypedKey::Kind::Text && key.text.size() == 1) {
    return takeByte(static_cast<unsigned char>(key.text.front()), steps);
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
  update(steps);
  return Event::Editing;
}

LineEditor::Event LineEditor::takeByte(unsigned char byte, DrawSteps& steps) {
  if (std::exchange(quoteNext_, false)) {
    insert(std::string(1, static_cast<char>(byte)));
    update(steps);
    return Event::Editing;
  }
  if (const std::optional<Event> signal = signalOf(byte)) {
    return raise(*signal, byte, steps);
  }
  const std::optional<unsigned char> c = mapped(byte);
  if (!c) {
    return Event::Editing;
  }
  if (*c == '\n') {
    return releaseLine(steps);
  }
  if (is(keys_.endOfFile, *c)) {
    return releaseAtEndOfFile(steps);
  }
  edit(*c);
  update(steps);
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

LineEditor::Event LineEditor::raise(Event signal, unsigned char byte, DrawSteps& steps) {
  // Shown after the line, which stays for the caller; whatever comes next
  // starts on a row of its own.
  const std::size_t kept = std::exchange(cursor_, entry_.size());
  update(steps);
  cursor_ = kept;
  if (keys_.echo) {
    if (keys_.echoControl) {
      drawControlAfterLine(byte, steps);
    }
    steps.push_back(DrawStep::of(DrawStep::Kind::NewLine));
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

LineEditor::Event LineEditor::releaseLine(DrawSteps& steps) {
  cursor_ = entry_.size();
  update(steps);
  if (keys_.echo) {
    steps.push_back(DrawStep::of(DrawStep::Kind::NewLine));
  }
  released_ = std::exchange(entry_, {});
  released_ += '\n';
  cursor_ = 0;
  pendingToken_.clear();
  state_ = Shown::NothingYet;
  return Event::Released;
}

LineEditor::Event LineEditor::releaseAtEndOfFile(DrawSteps& steps) {
  // The line stays on the screen, now before what is typed next.
  cursor_ = entry_.size();
  update(steps);
  released_ = std::exchange(entry_, {});
  pendingToken_ += released_;
  cursor_ = 0;
  update(steps);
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

void LineEditor::setPendingToken(std::string text) {
  pendingToken_ = std::move(text);
}

DrawSteps LineEditor::echoOfEntry() {
  state_ = Shown::NothingYet;
  DrawSteps steps;
  update(steps);
  return steps;
}

DrawSteps LineEditor::redrawInPlace() {
  DrawSteps steps;
  if (keys_.echo && state_ == Shown::Drawn) {
    if (keys_.movesCursor) {
      backToStart(steps);
      state_ = Shown::NothingYet;
    } else {
      steps.push_back(DrawStep::of(DrawStep::Kind::NewLine));
      state_ = Shown::FreshRow;
    }
  }
  update(steps);
  return steps;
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
  drawing.characters = renderLine(pendingToken_, entry_, keys_.utf8, startColumn_, width(), *widths);
  drawing.layout = layOutLine(drawing.characters, width(), startColumn_);
  drawing.firstColumn = firstColumn();
  const std::size_t at = pendingToken_.size() + cursor_;
  drawing.cursor = static_cast<std::size_t>(
      std::partition_point(drawing.characters.begin(), drawing.characters.end(),
                           [at](const ShownCharacter& c) { return c.begin < at; }) -
      drawing.characters.begin());
  return drawing;
}

void LineEditor::update(DrawSteps& steps) {
  Drawing now = drawingOfLine();
  if (keys_.echo) {
    changeTo(now, steps);
  }
  shown_ = std::move(now);
  state_ = Shown::Drawn;
}

void LineEditor::changeTo(const Drawing& now, DrawSteps& steps) const {
  if (!keys_.movesCursor) {
    changeAtEndTo(now, steps);
    return;
  }
  switch (state_) {
    case Shown::NothingYet:
      drawWhole(now, steps);
      return;
    case Shown::FreshRow:
      moveTo(0, 0, firstColumn(), steps);
      drawWhole(now, steps);
      return;
    case Shown::Drawn:
      break;
  }
  const std::vector<ShownCharacter>& was = shown_.characters;
  const std::size_t common = commonStart(was, shown_.layout, now.characters, now.layout);
  const bool wasAtEnd = atEnd(was, shown_.cursor);
  const bool isAtEnd = atEnd(now.characters, now.cursor);
  if (common == was.size() && common == now.characters.size()) {
    moveCursorTo(now, steps);
    return;
  }
  if (wasAtEnd && isAtEnd && common == was.size()) {
    drawTextFrom(now.characters, common, now.layout.wrapPending, steps);  // typed at the end
    return;
  }
  if (wasAtEnd && isAtEnd && common == now.characters.size() && common + 1 == was.size() &&
      !shown_.layout.wrapPending && !now.layout.wrapPending &&
      shown_.layout.end.row == now.layout.end.row) {
    // The last character erased, on the row the cursor is on.
    eraseBack(shown_.layout.end.column - now.layout.end.column, steps);
    return;
  }
  backToStart(steps);
  drawWhole(now, steps);
}

void LineEditor::changeAtEndTo(const Drawing& now, DrawSteps& steps) const {
  // The cursor is always at the end of the line there.
  if (state_ != Shown::Drawn) {
    const int blanks = state_ == Shown::FreshRow ? startColumn_ : 0;
    std::string text(static_cast<std::size_t>(blanks), ' ');
    text += textFrom(now.characters, 0);
    if (!text.empty()) {
      steps.push_back(DrawStep::ofText(std::move(text)));
    }
    return;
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
  eraseBack(erased, steps);
  drawTextFrom(now.characters, common, false, steps);
}

void LineEditor::moveCursorTo(const Drawing& now, DrawSteps& steps) const {
  if (now.cursor == shown_.cursor) {
    return;
  }
  if (atEnd(now.characters, now.cursor) && now.layout.wrapPending) {
    // The cursor cannot be put into a pending wrap; drawing the line
    // leaves it there.
    backToStart(steps);
    drawWhole(now, steps);
    return;
  }
  const ScreenPlace to =
      atEnd(now.characters, now.cursor) ? now.layout.end : now.layout.starts[now.cursor];
  moveTo(cursorRow(shown_.layout, shown_.cursor), to.row, to.column, steps);
}

void LineEditor::backToStart(DrawSteps& steps) const {
  // Where the line started, when it was drawn on a narrower screen: what
  // it wrote before the start column now is cleared too.
  const int from = std::min(shown_.firstColumn, firstColumn());
  moveTo(cursorRow(shown_.layout, shown_.cursor), 0, from, steps);
  steps.push_back(DrawStep::of(DrawStep::Kind::EraseBelow));
  if (firstColumn() > from) {
    steps.push_back(DrawStep::of(DrawStep::Kind::CursorRight, firstColumn() - from));
  }
}

void LineEditor::drawWhole(const Drawing& now, DrawSteps& steps) {
  drawTextFrom(now.characters, 0, now.layout.wrapPending, steps);
  if (!atEnd(now.characters, now.cursor)) {
    const ScreenPlace& to = now.layout.starts[now.cursor];
    moveTo(now.layout.end.row, to.row, to.column, steps);
  }
}

void LineEditor::drawControlAfterLine(unsigned char byte, DrawSteps& steps) const {
  // Laid out after the line, so that the step says whether it ends in the
  // last column.
  std::vector<ShownCharacter> withControl = shown_.characters;
  ShownCharacter control;
  control.text = {'^', static_cast<char>(byte ^ 0x40U)};
  control.columns = 2;
  withControl.push_back(std::move(control));
  const bool wrapPending = layOutLine(withControl, width(), startColumn_).wrapPending;
  steps.push_back(DrawStep::ofText(std::move(withControl.back().text), wrapPending));
}

}  // namespace cuepick
