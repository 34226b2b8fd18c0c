#include "line_editor.hpp"

#include <utility>

namespace cuepick {
namespace {

// The longest line a terminal keeps (Linux: 4095 bytes and the line feed);
// what is typed past it is dropped, as there. It also bounds the work of
// an erase, which counts columns from the start of the line.
constexpr std::size_t kLongestLine = 4095;

constexpr std::size_t kTabWidth = 8;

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

}  // namespace

LineEditor::Event LineEditor::take(unsigned char byte, std::string& echo) {
  if (quoteNext_) {
    quoteNext_ = false;
    insert(byte, echo);
    return Event::Editing;
  }
  for (const auto& [key, event] :
       {std::pair{keys_.interrupt, Event::Interrupt}, std::pair{keys_.quit, Event::Quit},
        std::pair{keys_.suspend, Event::Suspend}}) {
    if (is(key, byte)) {
      echoCharacter(byte, echo);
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
    if (keys_.echo) {
      echo += '\n';
    }
    released_ = std::exchange(entry_, {});
    released_ += '\n';
    return Event::Released;
  }
  if (is(keys_.erase, c)) {
    eraseLast(echo);
  } else if (is(keys_.kill, c)) {
    if (keys_.echo) {
      for (std::size_t columns = width(0); columns > 0; --columns) {
        echo += "\b \b";
      }
    }
    entry_.clear();
  } else if (is(keys_.wordErase, c)) {
    // Back over what follows the last word, then over the word.
    bool inWord = false;
    while (!entry_.empty()) {
      const bool wordCharacter = isWordCharacter(static_cast<unsigned char>(entry_.back()));
      if (!wordCharacter && inWord) {
        break;
      }
      inWord = inWord || wordCharacter;
      eraseLast(echo);
    }
  } else if (is(keys_.literalNext, c)) {
    quoteNext_ = true;
  } else if (is(keys_.endOfFile, c)) {
    released_ = std::exchange(entry_, {});
    return Event::Released;
  } else {
    insert(c, echo);
  }
  return Event::Editing;
}

std::string LineEditor::release() {
  return std::exchange(released_, {});
}

std::string LineEditor::echoOfEntry() const {
  std::string echo;
  for (const char c : entry_) {
    echoCharacter(static_cast<unsigned char>(c), echo);
  }
  return echo;
}

void LineEditor::insert(unsigned char byte, std::string& echo) {
  if (entry_.size() < kLongestLine) {
    entry_ += static_cast<char>(byte);
    echoCharacter(byte, echo);
  }
}

void LineEditor::eraseLast(std::string& echo) {
  if (entry_.empty()) {
    return;
  }
  const std::size_t start = lastCharacterStart();
  const std::size_t columns = width(start);
  entry_.resize(start);
  if (keys_.echo) {
    for (std::size_t i = 0; i < columns; ++i) {
      echo += "\b \b";
    }
  }
}

void LineEditor::echoCharacter(unsigned char byte, std::string& echo) const {
  if (!keys_.echo) {
    return;
  }
  if (keys_.echoControl && isControl(byte) && byte != '\t') {
    echo += '^';
    echo += static_cast<char>(byte ^ 0x40);
  } else {
    echo += static_cast<char>(byte);
  }
}

std::size_t LineEditor::width(std::size_t start) const {
  std::size_t column = 0;
  std::size_t startColumn = 0;
  for (std::size_t i = 0; i < entry_.size(); ++i) {
    if (i == start) {
      startColumn = column;
    }
    const auto b = static_cast<unsigned char>(entry_[i]);
    if (keys_.utf8 && isContinuation(b)) {
      continue;  // part of the character before it
    }
    if (b == '\t') {
      column = (column / kTabWidth + 1) * kTabWidth;
    } else if (keys_.echoControl && isControl(b)) {
      column += 2;
    } else {
      ++column;
    }
  }
  return column - startColumn;
}

std::size_t LineEditor::lastCharacterStart() const {
  std::size_t start = entry_.size() - 1;
  while (keys_.utf8 && start > 0 && isContinuation(static_cast<unsigned char>(entry_[start]))) {
    --start;
  }
  return start;
}

}  // namespace cuepick
