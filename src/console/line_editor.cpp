#include "line_editor.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace cuepick {
namespace {

// The longest line a terminal keeps (Linux: 4095 bytes and the line feed);
// what is typed past it is dropped, as there, and costs no drawing.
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
  std::size_t length = 0;
  for (std::size_t i = from; i < characters.size(); ++i) {
    length += characters[i].text.size();
  }
  std::string out;
  out.reserve(length);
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

LineEditor::LineEditor(const LineEditingKeys& keys) : keys_(keys) {
  // The room of the longest line, so that typing never grows it.
  entry_.reserve(kLongestLine);
}

LineEditor::Event LineEditor::take(const TypedKey& key, DrawSteps& steps) {
  if (key.kind == TypedKey::Kind::Text && key.text.size() == 1) {
    return takeByte(static_cast<unsigned char>(key.text.front()), steps);
  }
  // Only a character is quoted; any other key does what it does alone.
  quoteNext_ = false;
  bool changed = false;
  switch (key.kind) {
    case TypedKey::Kind::Text:
      changed = insert(key.text);
      break;
    case TypedKey::Kind::Left:
    case TypedKey::Kind::Right:
    case TypedKey::Kind::Home:
    case TypedKey::Kind::End:
      changed = moveCursor(key.kind);
      break;
    case TypedKey::Kind::Delete:
      changed = deleteAtCursor();
      break;
    case TypedKey::Kind::Ignored:
    case TypedKey::Kind::Failed:
      return Event::Editing;
  }
  if (needsDrawing(changed)) {
    update(steps);
  }
  return Event::Editing;
}

LineEditor::Event LineEditor::takeByte(unsigned char byte, DrawSteps& steps) {
  if (std::exchange(quoteNext_, false)) {
    const char quoted = static_cast<char>(byte);
    if (needsDrawing(insert(std::string_view(&quoted, 1)))) {
      update(steps);
    }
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
  if (needsDrawing(edit(*c))) {
    update(steps);
  }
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
  // The fresh row is the one below the line's last, at most the screen's
  // last.
  firstRowOnScreen_ = std::min(firstRowOnScreen_ + line_.layout.end.row + 1, screenRows_ - 1);
  windowed_ = false;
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
  released_.assign(entry_);
  released_ += '\n';
  discardEntry();
  pendingToken_.clear();
  changedAll();
  state_ = Shown::NothingYet;
  return Event::Released;
}

LineEditor::Event LineEditor::releaseAtEndOfFile(DrawSteps& steps) {
  // The line stays on the screen, now before what is typed next.
  cursor_ = entry_.size();
  update(steps);
  released_.assign(entry_);
  pendingToken_ += released_;
  discardEntry();
  changedAll();
  update(steps);
  return Event::Released;
}

bool LineEditor::edit(unsigned char c) {
  if (is(keys_.erase, c)) {
    return eraseBefore();
  }
  if (is(keys_.kill, c)) {
    const bool changed = !entry_.empty();
    discardEntry();
    return changed;
  }
  if (is(keys_.wordErase, c)) {
    return eraseWordBefore();
  }
  if (is(keys_.literalNext, c)) {
    quoteNext_ = true;
    return false;
  }
  const char typed = static_cast<char>(c);
  return insert(std::string_view(&typed, 1));
}

std::string LineEditor::release() {
  return std::exchange(released_, {});
}

void LineEditor::discardEntry() {
  entry_.clear();
  cursor_ = 0;
  changedFrom(0);
}

void LineEditor::setWidth(int columns) {
  width_ = columns;
  changedAll();
}

void LineEditor::setStartColumn(int column) {
  startColumn_ = std::max(column, 0);
  changedAll();
}

void LineEditor::setScreenRows(int rows, int startRow) {
  screenRows_ = std::max(rows, 0);
  firstRowOnScreen_ = std::clamp(startRow, 0, std::max(screenRows_ - 1, 0));
  windowed_ = false;
  windowTop_ = 0;
}

void LineEditor::setPendingToken(std::string text) {
  pendingToken_ = std::move(text);
  changedAll();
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
  changedAll();
}

bool LineEditor::insert(std::string_view text) {
  if (text.empty() || entry_.size() + text.size() > kLongestLine) {
    return false;
  }
  // Opened and filled in place, in the room kept for the longest line: no
  // allocation, and no insert() of a view, in which g++ 12 sees an overlap
  // that cannot be (-Wrestrict).
  const std::size_t before = entry_.size();
  entry_.resize(before + text.size());
  const auto at = entry_.begin() + static_cast<std::ptrdiff_t>(cursor_);
  std::copy_backward(at, entry_.begin() + static_cast<std::ptrdiff_t>(before), entry_.end());
  std::copy(text.begin(), text.end(), at);
  changedFrom(cursor_);
  cursor_ += text.size();
  // A byte that completes the character before it moves the cursor past
  // that character.
  settleCursor(true);
  return true;
}

void LineEditor::settleCursor(bool forward) {
  refresh();
  const std::size_t at = characterAtOrAfter(cursor_);
  const std::size_t start = entryOffsetOf(at);
  if (!forward && start != cursor_ && at > prefixCharacters_) {
    cursor_ = entryOffsetOf(at - 1);
  } else {
    cursor_ = start;
  }
}

bool LineEditor::eraseBefore() {
  refresh();
  const std::size_t at = characterAtOrAfter(cursor_);
  if (at == prefixCharacters_) {
    return false;
  }
  const std::size_t start = entryOffsetOf(at - 1);
  entry_.erase(start, cursor_ - start);
  changedFrom(start);
  cursor_ = start;
  // The bytes on each side may now make one character (a broken UTF-8
  // sequence made whole): the cursor goes before it.
  settleCursor(false);
  return true;
}

bool LineEditor::eraseWordBefore() {
  // Back over what follows the last word, then over the word.
  bool inWord = false;
  bool changed = false;
  while (cursor_ > 0) {
    const bool wordCharacter = isWordCharacter(static_cast<unsigned char>(entry_[cursor_ - 1]));
    if (!wordCharacter && inWord) {
      break;
    }
    inWord = inWord || wordCharacter;
    changed = eraseBefore() || changed;
  }
  return changed;
}

bool LineEditor::deleteAtCursor() {
  if (!keys_.movesCursor) {
    return false;  // the line is edited at its end only
  }
  refresh();
  const std::size_t at = characterAtOrAfter(cursor_);
  if (at >= line_.characters.size()) {
    return false;
  }
  entry_.erase(cursor_, entryOffsetOf(at + 1) - cursor_);
  changedFrom(cursor_);
  settleCursor(false);
  return true;
}

bool LineEditor::moveCursor(TypedKey::Kind kind) {
  if (!keys_.movesCursor) {
    return false;  // the line is edited at its end only
  }
  refresh();
  const std::size_t was = cursor_;
  const std::size_t at = characterAtOrAfter(cursor_);
  switch (kind) {
    case TypedKey::Kind::Left:
      if (at > prefixCharacters_) {
        cursor_ = entryOffsetOf(at - 1);
      }
      break;
    case TypedKey::Kind::Right:
      if (at < line_.characters.size()) {
        cursor_ = entryOffsetOf(at + 1);
      }
      break;
    case TypedKey::Kind::Home:
      cursor_ = 0;
      break;
    default:
      cursor_ = entry_.size();
      break;
  }
  return cursor_ != was;
}

bool LineEditor::needsDrawing(bool changed) const {
  return changed || changedAll_ || state_ != Shown::Drawn;
}

void LineEditor::changedFrom(std::size_t at) {
  changedFrom_ = std::min(at, changedFrom_.value_or(at));
}

void LineEditor::changedAll() {
  changedAll_ = true;
}

CellWidths& LineEditor::widths() {
  if (cellWidths_ != nullptr) {
    return *cellWidths_;
  }
  return tableWidths_;
}

std::size_t LineEditor::characterAtOrAfter(std::size_t at) const {
  const std::size_t offset = pendingToken_.size() + at;
  const auto first = line_.characters.begin() + static_cast<std::ptrdiff_t>(prefixCharacters_);
  return static_cast<std::size_t>(
      std::partition_point(first, line_.characters.end(),
                           [offset](const ShownCharacter& c) { return c.begin < offset; }) -
      line_.characters.begin());
}

std::size_t LineEditor::entryOffsetOf(std::size_t index) const {
  return index < line_.characters.size() ? line_.characters[index].begin - pendingToken_.size()
                                         : entry_.size();
}

void LineEditor::keepShownFrom(std::size_t from) {
  if (state_ != Shown::Drawn || from >= shown_.from) {
    return;
  }
  // What the screen shows from `from` on is what `line_` holds up to where
  // `shown_` already took over.
  const auto first = static_cast<std::ptrdiff_t>(from);
  const auto last = static_cast<std::ptrdiff_t>(shown_.from);
  shown_.characters.insert(shown_.characters.begin(), line_.characters.begin() + first,
                           line_.characters.begin() + last);
  shown_.starts.insert(shown_.starts.begin(), line_.layout.starts.begin() + first,
                       line_.layout.starts.begin() + last);
  shown_.from = from;
}

void LineEditor::refresh() {
  std::size_t from = 0;
  if (changedAll_) {
    keepShownFrom(0);
    renderPendingToken(pendingToken_, keys_.utf8, startColumn_, width(), widths(),
                       line_.characters);
    prefixCharacters_ = line_.characters.size();
    renderEntryFrom(entry_, 0, pendingToken_.size(), keys_.utf8, startColumn_, width(), widths(),
                    line_.characters);
  } else if (changedFrom_) {
    // From the character before the one that holds the byte before the
    // change: bytes typed after it may complete that one, which may then
    // be a mark that goes on the character before it.
    const std::size_t changed = *changedFrom_ > 0 ? *changedFrom_ - 1 : 0;
    from = characterAtOrAfter(changed);
    if (from > prefixCharacters_ &&
        line_.characters[from - 1].end > pendingToken_.size() + changed) {
      --from;
    }
    if (from > prefixCharacters_) {
      --from;
    }
    // Where that character starts; the bytes before it are as rendered.
    const std::size_t restart =
        from < line_.characters.size() ? line_.characters[from].begin - pendingToken_.size() : 0;
    keepShownFrom(from);
    renderEntryFrom(entry_, restart, pendingToken_.size(), keys_.utf8, startColumn_, width(),
                    widths(), line_.characters);
  }
  if (changedAll_ || changedFrom_) {
    layOutLineFrom(line_.characters, width(), startColumn_, from, line_.layout);
  }
  changedAll_ = false;
  changedFrom_.reset();
  line_.cursor = characterAtOrAfter(cursor_);
}

void LineEditor::update(DrawSteps& steps) {
  refresh();
  if (keys_.echo) {
    if (screenRows_ > 0 && keys_.movesCursor && (windowed_ || !fitsOnScreen())) {
      drawWindow(steps);
    } else {
      changeTo(steps);
    }
  }
  // The screen now shows `line_`.
  shown_.from = line_.characters.size();
  shown_.characters.clear();
  shown_.starts.clear();
  shown_.end = line_.layout.end;
  shown_.wrapPending = line_.layout.wrapPending;
  shown_.cursor = line_.cursor;
  shown_.cursorRow = cursorRow(line_.layout, line_.cursor);
  shown_.firstColumn = firstColumn();
  shown_.width = width();
  state_ = Shown::Drawn;
}

void LineEditor::changeTo(DrawSteps& steps) const {
  if (!keys_.movesCursor) {
    changeAtEndTo(steps);
    return;
  }
  switch (state_) {
    case Shown::NothingYet:
      drawFrom(0, steps);
      return;
    case Shown::FreshRow:
      moveTo(0, 0, firstColumn(), steps);
      drawFrom(0, steps);
      return;
    case Shown::Drawn:
      break;
  }
  if (shown_.width != width() || shown_.firstColumn != firstColumn()) {
    backToStart(steps);
    drawFrom(0, steps);
    return;
  }
  const std::vector<ShownCharacter>& now = line_.characters;
  std::size_t common = shown_.from;
  while (common < shown_.size() && common < now.size() &&
         shown_.characters[common - shown_.from] == now[common] &&
         shown_.starts[common - shown_.from] == line_.layout.starts[common]) {
    ++common;
  }
  const bool wasAtEnd = shown_.cursor >= shown_.size();
  const bool isAtEnd = atEnd(now, line_.cursor);
  if (common == shown_.size() && common == now.size()) {
    moveCursorTo(steps);
    return;
  }
  if (wasAtEnd && isAtEnd && common == shown_.size()) {
    drawTextFrom(now, common, line_.layout.wrapPending, steps);  // typed at the end
    return;
  }
  if (wasAtEnd && isAtEnd && common == now.size() && common + 1 == shown_.size() &&
      !shown_.wrapPending && !line_.layout.wrapPending && shown_.end.row == line_.layout.end.row) {
    // The last character erased, on the row the cursor is on.
    eraseBack(shown_.end.column - line_.layout.end.column, steps);
    return;
  }
  redrawFrom(common, steps);
}

bool LineEditor::redrawsFrom(std::size_t index) const {
  const std::vector<ShownCharacter>& now = line_.characters;
  // Where the character is, or the cursor after the line, on the screen
  // and in the line; a pending wrap is no place the cursor can be put.
  const auto shownPlace = [this](std::size_t i) -> std::optional<ScreenPlace> {
    if (i < shown_.from) {
      return line_.layout.starts[i];
    }
    if (i < shown_.size()) {
      return shown_.starts[i - shown_.from];
    }
    return shown_.wrapPending ? std::nullopt : std::optional(shown_.end);
  };
  std::optional<ScreenPlace> place;
  if (index < now.size()) {
    // A cell of no columns goes on the one before it.
    if (now[index].firstColumns > 0) {
      place = line_.layout.starts[index];
    }
  } else if (!line_.layout.wrapPending) {
    place = line_.layout.end;
  }
  return place && place == shownPlace(index);
}

void LineEditor::redrawFrom(std::size_t changed, DrawSteps& steps) const {
  std::size_t from = changed;
  while (!redrawsFrom(from)) {
    if (from == 0) {
      backToStart(steps);
      drawFrom(0, steps);
      return;
    }
    --from;
  }
  const ScreenPlace to =
      from < line_.characters.size() ? line_.layout.starts[from] : line_.layout.end;
  moveTo(shown_.cursorRow, to.row, to.column, steps);
  steps.push_back(DrawStep::of(DrawStep::Kind::EraseBelow));
  drawFrom(from, steps);
}

void LineEditor::changeAtEndTo(DrawSteps& steps) const {
  // The cursor is always at the end of the line there.
  const std::vector<ShownCharacter>& now = line_.characters;
  if (state_ != Shown::Drawn) {
    const int blanks = state_ == Shown::FreshRow ? startColumn_ : 0;
    std::string text(static_cast<std::size_t>(blanks), ' ');
    text += textFrom(now, 0);
    if (!text.empty()) {
      steps.push_back(DrawStep::ofText(std::move(text)));
    }
    return;
  }
  std::size_t common = shown_.from;
  while (common < shown_.size() && common < now.size() &&
         shown_.characters[common - shown_.from] == now[common]) {
    ++common;
  }
  int erased = 0;
  for (std::size_t i = common; i < shown_.size(); ++i) {
    erased += std::max(shown_.characters[i - shown_.from].columns, 0);
  }
  eraseBack(erased, steps);
  drawTextFrom(now, common, false, steps);
}

void LineEditor::moveCursorTo(DrawSteps& steps) const {
  if (line_.cursor == shown_.cursor) {
    return;
  }
  const std::vector<ShownCharacter>& now = line_.characters;
  if (atEnd(now, line_.cursor) && line_.layout.wrapPending) {
    // The cursor cannot be put into a pending wrap; drawing the last
    // character again leaves it there.
    redrawFrom(now.size() - 1, steps);
    return;
  }
  const ScreenPlace to =
      atEnd(now, line_.cursor) ? line_.layout.end : line_.layout.starts[line_.cursor];
  moveTo(shown_.cursorRow, to.row, to.column, steps);
}

void LineEditor::backToStart(DrawSteps& steps) const {
  // Where the line started, when it was drawn on a narrower screen: what
  // it wrote before the start column now is cleared too.
  const int from = std::min(shown_.firstColumn, firstColumn());
  moveTo(shown_.cursorRow, 0, from, steps);
  steps.push_back(DrawStep::of(DrawStep::Kind::EraseBelow));
  if (firstColumn() > from) {
    steps.push_back(DrawStep::of(DrawStep::Kind::CursorRight, firstColumn() - from));
  }
}

void LineEditor::drawFrom(std::size_t from, DrawSteps& steps) const {
  drawTextFrom(line_.characters, from, line_.layout.wrapPending, steps);
  if (!atEnd(line_.characters, line_.cursor)) {
    const ScreenPlace& to = line_.layout.starts[line_.cursor];
    moveTo(line_.layout.end.row, to.row, to.column, steps);
  }
}

LineEditor::ShownRows LineEditor::charactersOnRows(int top, int bottom) const {
  const std::vector<ShownCharacter>& characters = line_.characters;
  const std::vector<ScreenPlace>& starts = line_.layout.starts;
  ShownRows shown;
  while (shown.from < characters.size() && starts[shown.from].row < top) {
    ++shown.from;
  }
  shown.to = shown.from;
  while (shown.to < characters.size() && starts[shown.to].row <= bottom) {
    ++shown.to;
  }
  // The last one is left out when its cells go on past the bottom row.
  while (shown.to > shown.from) {
    shown.after = layOutLine({characters[shown.to - 1]}, width(), starts[shown.to - 1].column);
    if (starts[shown.to - 1].row + shown.after.end.row <= bottom) {
      break;
    }
    --shown.to;
  }
  return shown;
}

bool LineEditor::fitsOnScreen() const {
  const int lastRow = firstRowOnScreen_ + line_.layout.end.row;
  return firstRowOnScreen_ >= 0 &&
         (lastRow < screenRows_ - 1 || (lastRow == screenRows_ - 1 && !line_.layout.wrapPending));
}

void LineEditor::drawWindow(DrawSteps& steps) {
  const std::vector<ShownCharacter>& characters = line_.characters;
  const LineLayout& layout = line_.layout;
  const int usable = std::max(screenRows_ - 1, 1);  // the rows short of the last
  const int rows = layout.end.row + 1;
  int cursorOnScreen = firstRowOnScreen_ + (state_ == Shown::Drawn ? shown_.cursorRow : 0);
  // The screen's row that the first row shown of the line is on.
  int first = std::max(firstRowOnScreen_ + (windowed_ ? windowTop_ : 0), 0);
  // Room made as a terminal makes it for a line that grows past its
  // bottom: what is above the line scrolls off the top.
  const int scrolled = std::clamp(rows - (usable - first), 0, first);
  if (scrolled > 0) {
    moveTo(cursorOnScreen, screenRows_ - 1, 0, steps);
    for (int i = 0; i < scrolled; ++i) {
      steps.push_back(DrawStep::of(DrawStep::Kind::NewLine));
    }
    cursorOnScreen = screenRows_ - 1;
    first -= scrolled;
    firstRowOnScreen_ -= scrolled;
  }
  const int room = usable - first;
  // The rows shown move only as far as the cursor's row needs.
  const int cursorRowOfLine = cursorRow(layout, line_.cursor);
  int top = windowed_ ? windowTop_ : 0;
  if (cursorRowOfLine < top) {
    top = cursorRowOfLine;
  } else if (cursorRowOfLine >= top + room) {
    top = cursorRowOfLine - room + 1;
  }
  top = std::clamp(top, 0, std::max(rows - room, 0));
  const int bottom = top + room - 1;
  // Where the line's first row is still shown where it started, the text
  // before the start column stays.
  const int eraseColumn = top == 0 && first == firstRowOnScreen_ ? firstColumn() : 0;
  moveTo(cursorOnScreen, first, eraseColumn, steps);
  steps.push_back(DrawStep::of(DrawStep::Kind::EraseBelow));

  const ShownRows shown = charactersOnRows(top, bottom);
  const std::size_t from = shown.from;
  const std::size_t to = shown.to;
  const LineLayout& after = shown.after;
  int endRow = top;
  if (to > from) {
    const int startColumn = layout.starts[from].column;
    if (startColumn > eraseColumn) {
      steps.push_back(DrawStep::of(DrawStep::Kind::CursorRight, startColumn - eraseColumn));
    }
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
      text += characters[i].text;
    }
    steps.push_back(DrawStep::ofText(std::move(text), after.wrapPending));
    endRow = layout.starts[to - 1].row + after.end.row;
  }
  if (!atEnd(characters, line_.cursor) || to < characters.size()) {
    const ScreenPlace place =
        atEnd(characters, line_.cursor) ? layout.end : layout.starts[line_.cursor];
    moveTo(endRow, place.row, place.column, steps);
  }
  windowed_ = !(top == 0 && from == 0 && to == characters.size());
  windowTop_ = top;
  firstRowOnScreen_ = first - top;
}

void LineEditor::drawControlAfterLine(unsigned char byte, DrawSteps& steps) const {
  // Laid out after the line, so that the step says whether it ends in the
  // last column.
  std::vector<ShownCharacter> withControl = line_.characters;
  ShownCharacter control;
  control.text = {'^', static_cast<char>(byte ^ 0x40U)};
  control.columns = 2;
  withControl.push_back(std::move(control));
  const bool wrapPending = layOutLine(withControl, width(), startColumn_).wrapPending;
  steps.push_back(DrawStep::ofText(std::move(withControl.back().text), wrapPending));
}

}  // namespace cuepick
