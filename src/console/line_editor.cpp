#include "line_editor.hpp"

#include <algorithm>
#include <utility>

#include "character_widths.hpp"
#include "utf8.hpp"

namespace cuepick {
namespace {

using utf8::continuationCount;
using utf8::isContinuation;

// The longest line a terminal keeps (Linux: 4095 bytes and the line feed);
// what is typed past it is dropped, as there. It also bounds the work of
// each key, which lays out the whole line.
constexpr std::size_t kLongestLine = 4095;

constexpr int kTabWidth = 8;

// Shown for bytes that are no character a terminal can show in one column:
// a UTF-8 sequence that is broken or cut short, or an 8-bit control byte.
constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";

constexpr bool is(std::optional<unsigned char> key, unsigned char byte) {
  return key && *key == byte;
}

constexpr bool isControl(unsigned char b) {
  return b < 0x20 || b == 0x7F;
}

// What a word is made of for the word-erase character.
constexpr bool isWordCharacter(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

// One character of the line: its length in bytes and, for a whole UTF-8
// character, its code point.
struct Character {
  std::size_t length = 0;
  std::optional<char32_t> codePoint;
};

Character characterAt(std::string_view text, std::size_t at, bool utf8) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (!utf8 || lead < 0x80) {
    return {1, std::nullopt};
  }
  const int count = continuationCount(lead);
  std::size_t length = 1;
  while (length <= static_cast<std::size_t>(count) && at + length < text.size() &&
         isContinuation(static_cast<unsigned char>(text[at + length]))) {
    ++length;
  }
  if (count == 0 || length != static_cast<std::size_t>(count) + 1) {
    return {length, std::nullopt};  // broken or cut short
  }
  char32_t c = lead & (0x3F >> count);
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return {length, c};
}

bool isCombining(const Character& c) {
  return c.codePoint && *c.codePoint >= 0x300 && columnsOf(*c.codePoint) == 0;
}

// Where each character the screen shows as one starts in `text`: a
// character with the combining marks after it. Ends with text.size().
std::vector<std::size_t> clusterBoundaries(std::string_view text, bool utf8) {
  std::vector<std::size_t> boundaries;
  std::size_t at = 0;
  while (at < text.size()) {
    boundaries.push_back(at);
    at += characterAt(text, at, utf8).length;
    while (at < text.size()) {
      const Character mark = characterAt(text, at, utf8);
      if (!isCombining(mark)) {
        break;
      }
      at += mark.length;
    }
  }
  boundaries.push_back(text.size());
  return boundaries;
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

}  // namespace

LineEditor::Event LineEditor::take(const TypedKey& key, std::string& echo) {
  switch (key.kind) {
    case TypedKey::Kind::Text:
      if (key.text.size() == 1) {
        return takeByte(static_cast<unsigned char>(key.text.front()), echo);
      }
      quoteNext_ = false;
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
  if (quoteNext_) {
    quoteNext_ = false;
    insert(std::string(1, static_cast<char>(byte)));
    update(echo);
    return Event::Editing;
  }
  for (const auto& [key, event] :
       {std::pair{keys_.interrupt, Event::Interrupt}, std::pair{keys_.quit, Event::Quit},
        std::pair{keys_.suspend, Event::Suspend}}) {
    if (is(key, byte)) {
      // Shown after the line, which stays for the caller; whatever comes
      // next starts on a row of its own.
      const std::size_t kept = std::exchange(cursor_, entry_.size());
      update(echo);
      cursor_ = kept;
      if (keys_.echo) {
        if (keys_.echoControl) {
          echo += '^';
          echo += static_cast<char>(byte ^ 0x40);
        }
        echo += '\n';
      }
      state_ = Shown::FreshRow;
      return event;
    }
  }

  // The terminal's mapping of Enter and line feed comes first.
  unsigned char c = byte;
  if (c == '\r') {
    if (keys_.ignoreCarriageReturn) {
      return Event::Editing;
    }
    if (keys_.carriageReturnIsNewLine) {
      c = '\n';
    }
  } else if (c == '\n' && keys_.newLineIsCarriageReturn) {
    c = '\r';
  }

  if (c == '\n') {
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
  if (is(keys_.erase, c)) {
    eraseBefore();
  } else if (is(keys_.kill, c)) {
    changedFrom(prefix_.size());
    entry_.clear();
    cursor_ = 0;
  } else if (is(keys_.wordErase, c)) {
    eraseWordBefore();
  } else if (is(keys_.literalNext, c)) {
    quoteNext_ = true;
  } else if (is(keys_.endOfFile, c)) {
    // The line stays on the screen, now before what is typed next.
    cursor_ = entry_.size();
    update(echo);
    changedFrom(prefix_.size());
    released_ = std::exchange(entry_, {});
    prefix_ += released_;
    cursor_ = 0;
    update(echo);
    return Event::Released;
  } else {
    insert(std::string(1, static_cast<char>(c)));
  }
  update(echo);
  return Event::Editing;
}

std::string LineEditor::release() {
  return std::exchange(released_, {});
}

void LineEditor::discardEntry() {
  changedFrom(prefix_.size());
  entry_.clear();
  cursor_ = 0;
}

void LineEditor::setWidth(int columns) {
  width_ = columns;
  changedFrom(0);
}

void LineEditor::setStartColumn(int column) {
  startColumn_ = std::max(column, 0);
  changedFrom(0);
}

void LineEditor::setShownPrefix(std::string text) {
  prefix_ = std::move(text);
  changedFrom(0);
}

std::string LineEditor::echoOfEntry() {
  state_ = Shown::NothingYet;
  std::string echo;
  update(echo);
  return echo;
}

std::string LineEditor::redrawInPlace() {
  if (state_ != Shown::Drawn) {
    return echoOfEntry();
  }
  const int row = shownCursor_ < shown_.clusters.size() ? shown_.clusters[shownCursor_].row
                                                        : shown_.endRow;
  std::string echo = moveTo(row, 0, std::min(startColumn_, width() - 1)) + "\x1b[J";
  changedFrom(0);
  state_ = Shown::NothingYet;
  update(echo);
  return echo;
}

void LineEditor::setCellWidths(CellWidths* widths) {
  cellWidths_ = widths;
  changedFrom(0);
}

void LineEditor::insert(std::string_view text) {
  if (entry_.size() + text.size() > kLongestLine) {
    return;
  }
  changedFrom(prefix_.size() + cursor_);
  entry_.insert(cursor_, text);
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
  changedFrom(prefix_.size() + start);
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
  const std::vector<std::size_t> boundaries = entryBoundaries();
  const auto at = std::find(boundaries.begin(), boundaries.end(), cursor_);
  if (at == boundaries.end() || std::next(at) == boundaries.end()) {
    return;
  }
  changedFrom(prefix_.size() + cursor_);
  entry_.erase(cursor_, *std::next(at) - cursor_);
  settleCursor(false);
}

void LineEditor::moveCursor(TypedKey::Kind kind) {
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
  return clusterBoundaries(entry_, keys_.utf8);
}

void LineEditor::layOut(Layout& out, std::size_t resume) const {
  const int columns = width();
  Position at;
  std::size_t offset = 0;
  if (resume < out.clusters.size()) {
    at = out.clusters[resume].before;
    offset = out.clusters[resume].begin;
  } else {
    at.column = std::min(startColumn_, columns - 1);
    at.logicalColumn = startColumn_;
  }
  out.clusters.resize(std::min(resume, out.clusters.size()));

  // Places one character cell of `cellWidth` columns; returns where.
  const auto place = [&](int cellWidth) {
    if (at.wrapPending || (at.column > 0 && at.column + cellWidth > columns)) {
      ++at.row;
      at.column = 0;
      at.wrapPending = false;
    }
    const int column = at.column;
    at.wrapPending = column + cellWidth >= columns;
    at.column = std::min(column + cellWidth, columns - 1);
    at.logicalColumn += cellWidth;
    return std::pair{at.row, column};
  };

  std::size_t textStart = 0;
  for (const std::string_view text : {std::string_view(prefix_), std::string_view(entry_)}) {
    const std::size_t textEnd = textStart + text.size();
    if (offset >= textEnd) {
      textStart = textEnd;
      continue;
    }
    const std::size_t from = offset - textStart;
    std::vector<std::size_t> boundaries = clusterBoundaries(text.substr(from), keys_.utf8);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
      const std::size_t begin = from + boundaries[i];
      const std::size_t end = from + boundaries[i + 1];
      Cluster cluster{textStart + begin, textStart + end, {}, 0, 0, at};
      const std::string_view bytes = text.substr(begin, end - begin);
      const Character base = characterAt(bytes, 0, keys_.utf8);
      const auto lead = static_cast<unsigned char>(bytes.front());
      bool placed = false;
      const auto cell = [&](std::string_view shown, int cellWidth) {
        const auto [row, column] = place(cellWidth);
        if (!placed) {
          cluster.row = row;
          cluster.column = column;
          placed = true;
        }
        cluster.shown += shown;
      };
      if (lead == '\t') {
        for (int n = kTabWidth - at.logicalColumn % kTabWidth; n > 0; --n) {
          cell(" ", 1);
        }
      } else if (isControl(lead)) {
        if (keys_.echoControl) {
          cell("^", 1);
          cell(std::string(1, static_cast<char>(lead ^ 0x40)), 1);
        }
      } else if (lead < 0x80) {
        cell(bytes.substr(0, 1), 1);
      } else if (!keys_.utf8) {
        // An 8-bit character, shown as it is; the 8-bit controls could
        // act on the terminal.
        cell(lead < 0xA0 ? std::string_view("?") : bytes.substr(0, 1), 1);
      } else if (!base.codePoint || *base.codePoint < 0xA0) {
        cell(kReplacementCharacter, 1);
      } else if (const int columnsOfBase = columnsOf(*base.codePoint); columnsOfBase > 0) {
        cell(bytes.substr(0, base.length), columnsOfBase);
      }
      if (placed) {
        cluster.shown += bytes.substr(base.length);  // its combining marks
      } else {
        // Shown in no column: the cursor stands where the terminal's is.
        cluster.row = at.row;
        cluster.column = at.column;
      }
      out.clusters.push_back(std::move(cluster));
    }
    offset = textEnd;
    textStart = textEnd;
  }
  out.endRow = at.row;
  out.endColumn = at.column;
  out.wrapPending = at.wrapPending;
}

std::size_t LineEditor::cursorCluster(const Layout& layout) const {
  const std::size_t at = prefix_.size() + cursor_;
  std::size_t index = 0;
  while (index < layout.clusters.size() && layout.clusters[index].begin < at) {
    ++index;
  }
  return index;
}

std::string LineEditor::draw(const Layout& layout, std::size_t fromCluster,
                             std::size_t cursorCluster) {
  std::string out;
  for (std::size_t i = fromCluster; i < layout.clusters.size(); ++i) {
    out += layout.clusters[i].shown;
  }
  if (cursorCluster < layout.clusters.size()) {
    const Cluster& at = layout.clusters[cursorCluster];
    out += moveTo(layout.endRow, at.row, at.column);
  }
  return out;
}

void LineEditor::update(std::string& echo) {
  // Only what follows the change is laid out again: from the last cluster
  // that starts far enough before it that no byte after the change can
  // join it (a character has at most 4 bytes).
  std::size_t resume = 0;
  if (state_ == Shown::Drawn) {
    const auto after =
        std::partition_point(shown_.clusters.begin(), shown_.clusters.end(),
                             [this](const Cluster& c) { return c.begin + 4 <= changedFrom_; });
    resume = static_cast<std::size_t>(after - shown_.clusters.begin());
    resume = resume > 0 ? resume - 1 : 0;
  }
  changedFrom_ = std::string::npos;

  Layout now = std::move(shown_);
  resume = std::min(resume, now.clusters.size());
  std::vector<Cluster> oldTail(
      std::make_move_iterator(now.clusters.begin() + static_cast<std::ptrdiff_t>(resume)),
      std::make_move_iterator(now.clusters.end()));
  now.clusters.resize(resume);
  const std::size_t oldCount = resume + oldTail.size();
  const int oldEndRow = now.endRow;
  const int oldEndColumn = now.endColumn;
  const bool oldWrapPending = now.wrapPending;
  const bool wasAtEnd = shownCursor_ >= oldCount;
  const int shownRow = wasAtEnd                ? oldEndRow
                       : shownCursor_ < resume ? now.clusters[shownCursor_].row
                                               : oldTail[shownCursor_ - resume].row;
  if (resume > 0) {
    // Where laying out resumes: the first cluster of the tail, as it was.
    now.clusters.push_back(oldTail.front());
  }
  layOut(now, resume);
  const std::size_t newCursor = cursorCluster(now);

  if (keys_.echo && state_ != Shown::Drawn) {
    if (state_ == Shown::FreshRow && startColumn_ > 0) {
      echo += moveTo(0, 0, std::min(startColumn_, width() - 1));
    }
    echo += draw(now, 0, newCursor);
  } else if (keys_.echo) {
    const auto same = [](const Cluster& a, const Cluster& b) {
      return a.shown == b.shown && a.row == b.row && a.column == b.column;
    };
    const auto newTail = now.clusters.begin() + static_cast<std::ptrdiff_t>(resume);
    const std::size_t common =
        resume +
        static_cast<std::size_t>(
            std::mismatch(oldTail.begin(), oldTail.end(), newTail, now.clusters.end(), same).first -
            oldTail.begin());
    const int erasedColumns = oldEndColumn - now.endColumn;
    if (common == oldCount && common == now.clusters.size() && newCursor == shownCursor_) {
      // Nothing on the screen changes.
    } else if (wasAtEnd && common == oldCount) {
      echo += draw(now, common, newCursor);  // typed at the end
    } else if (wasAtEnd && common == now.clusters.size() && common + 1 == oldCount &&
               newCursor == common && !oldWrapPending && !now.wrapPending &&
               oldEndRow == now.endRow && erasedColumns >= 0) {
      // The last character erased, on the row the cursor is on.
      const auto n = static_cast<std::size_t>(erasedColumns);
      echo += std::string(n, '\b') + std::string(n, ' ') + std::string(n, '\b');
    } else {
      // Drawn again from the last unchanged character that shows (the
      // cursor cannot be moved into a pending wrap), or from the start.
      std::size_t from = std::min(common, now.clusters.size());
      while (from > 0 && now.clusters[from - 1].shown.empty()) {
        --from;
      }
      if (from == 0) {
        echo += moveTo(shownRow, 0, std::min(startColumn_, width() - 1));
      } else {
        --from;
        echo += moveTo(shownRow, now.clusters[from].row, now.clusters[from].column);
      }
      echo += "\x1b[J";
      echo += draw(now, from, newCursor);
    }
  }
  shown_ = std::move(now);
  shownCursor_ = newCursor;
  state_ = Shown::Drawn;
}

}  // namespace cuepick
