#include "line_editor.hpp"

#include <algorithm>
#include <utility>

#include "character_widths.hpp"

namespace cuepick {
namespace {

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

constexpr bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

constexpr bool isControl(unsigned char b) {
  return b < 0x20 || b == 0x7F;
}

// What a word is made of for the word-erase character.
constexpr bool isWordCharacter(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

constexpr int continuationCount(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 1;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 3;
  }
  return 0;
}

// One character of the line: its length in bytes and, for a whole UTF-8
// character, its code point.
struct Character {
  std::size_t length;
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
      const std::size_t cursor = std::exchange(cursor_, entry_.size());
      update(echo);
      cursor_ = cursor;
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

void LineEditor::insert(std::string_view text) {
  if (entry_.size() + text.size() > kLongestLine) {
    return;
  }
  entry_.insert(cursor_, text);
  cursor_ += text.size();
  // A byte that completes or breaks the character before it moves the
  // cursor past that character.
  for (const std::size_t boundary : entryBoundaries()) {
    if (boundary >= cursor_) {
      cursor_ = boundary;
      break;
    }
  }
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
  entry_.erase(cursor_, *std::next(at) - cursor_);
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

LineEditor::Layout LineEditor::layout() const {
  const int columns = width();
  Layout out;
  out.endColumn = std::min(startColumn_, columns - 1);
  int logicalColumn = startColumn_;  // where tab stops are counted from

  // Places one character cell of `cellWidth` columns; returns its column.
  const auto place = [&](int cellWidth) {
    if (out.wrapPending || (out.endColumn > 0 && out.endColumn + cellWidth > columns)) {
      ++out.endRow;
      out.endColumn = 0;
      out.wrapPending = false;
    }
    const int at = out.endColumn;
    out.wrapPending = at + cellWidth >= columns;
    out.endColumn = std::min(at + cellWidth, columns - 1);
    logicalColumn += cellWidth;
    return std::pair{out.endRow, at};
  };

  std::size_t offset = 0;
  for (const std::string_view text : {std::string_view(prefix_), std::string_view(entry_)}) {
    const std::vector<std::size_t> boundaries = clusterBoundaries(text, keys_.utf8);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
      Cluster cluster{offset + boundaries[i], offset + boundaries[i + 1], {}, 0, 0};
      const std::string_view bytes = text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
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
        for (int n = kTabWidth - logicalColumn % kTabWidth; n > 0; --n) {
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
        cluster.row = out.endRow;
        cluster.column = out.endColumn;
      }
      out.clusters.push_back(std::move(cluster));
    }
    offset += text.size();
  }
  return out;
}

std::size_t LineEditor::cursorCluster(const Layout& layout) const {
  const std::size_t at = prefix_.size() + cursor_;
  std::size_t index = 0;
  while (index < layout.clusters.size() && layout.clusters[index].begin < at) {
    ++index;
  }
  return index;
}

std::string LineEditor::moveTo(int fromRow, int toRow, int toColumn) const {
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

std::string LineEditor::draw(const Layout& layout, std::size_t fromCluster,
                             std::size_t cursorCluster) const {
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
  Layout now = layout();
  const std::size_t cursor = cursorCluster(now);
  if (!keys_.echo) {
    shown_ = std::move(now);
    shownCursor_ = cursor;
    state_ = Shown::Drawn;
    return;
  }

  if (state_ != Shown::Drawn) {
    if (state_ == Shown::FreshRow && startColumn_ > 0) {
      echo += moveTo(0, 0, std::min(startColumn_, width() - 1));
    }
    echo += draw(now, 0, cursor);
  } else {
    const auto same = [](const Cluster& a, const Cluster& b) {
      return a.shown == b.shown && a.row == b.row && a.column == b.column;
    };
    const std::size_t common =
        static_cast<std::size_t>(std::mismatch(shown_.clusters.begin(), shown_.clusters.end(),
                                               now.clusters.begin(), now.clusters.end(), same)
                                     .first -
                                 shown_.clusters.begin());
    const std::size_t oldCount = shown_.clusters.size();
    const bool wasAtEnd = shownCursor_ == oldCount;
    const int erasedColumns = shown_.endColumn - now.endColumn;
    if (common == oldCount && common == now.clusters.size() && cursor == shownCursor_) {
      // Nothing on the screen changes.
    } else if (wasAtEnd && common == oldCount) {
      echo += draw(now, common, cursor);  // typed at the end
    } else if (wasAtEnd && common == now.clusters.size() && common + 1 == oldCount &&
               cursor == common && !shown_.wrapPending && !now.wrapPending &&
               shown_.endRow == now.endRow && erasedColumns >= 0) {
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
      const int shownRow = wasAtEnd ? shown_.endRow : shown_.clusters[shownCursor_].row;
      if (from == 0) {
        echo += moveTo(shownRow, 0, std::min(startColumn_, width() - 1));
      } else {
        --from;
        echo += moveTo(shownRow, now.clusters[from].row, now.clusters[from].column);
      }
      echo += "\x1b[J";
      echo += draw(now, from, cursor);
    }
  }
  shown_ = std::move(now);
  shownCursor_ = cursor;
  state_ = Shown::Drawn;
}

}  // namespace cuepick
