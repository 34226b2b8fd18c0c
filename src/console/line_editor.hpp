#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace cuepick {

// The terminal's own line-editing characters and input mapping, taken from
// its settings; a character is absent when the terminal has it switched off.
struct LineEditingKeys {
  std::optional<unsigned char> erase;      // removes the last character
  std::optional<unsigned char> kill;       // clears the line
  std::optional<unsigned char> wordErase;  // removes the last word
  std::optional<unsigned char> endOfFile;  // releases the line; on an empty one, the end
  std::optional<unsigned char> interrupt;  // these three raise their signal
  std::optional<unsigned char> quit;
  std::optional<unsigned char> suspend;
  std::optional<unsigned char> literalNext;  // the next byte is plain text
  bool utf8 = false;                         // a character is a whole UTF-8 sequence
  bool echo = true;
  bool echoControl = true;  // control characters are shown as ^X
  bool ignoreCarriageReturn = false;
  bool carriageReturnIsNewLine = true;
  bool newLineIsCarriageReturn = false;
};

// Edits one line of input from the bytes typed at a terminal, the way the
// terminal's own line discipline does, and says what to show for each byte.
// The line starts at the left edge of the screen.
class LineEditor {
 public:
  enum class Event {
    Editing,    // nothing to act on yet
    Released,   // release() holds the line (or the end of input when empty)
    Interrupt,  // the interrupt character was typed; the line is kept
    Quit,       // the quit character, likewise
    Suspend     // the suspend character, likewise
  };

  explicit LineEditor(const LineEditingKeys& keys) : keys_(keys) {}

  // Takes one typed byte; appends what the terminal should show to `echo`.
  Event take(unsigned char byte, std::string& echo);
  // The line released by the last Released event: ended by its line feed,
  // or without one when the end-of-file character pushed it out. Empty
  // when that character came on an empty line: the end of input.
  std::string release();
  // Forgets the line typed so far, as the terminal does after a signal.
  void discardEntry() { entry_.clear(); }
  // What the screen shows of the line typed so far.
  std::string echoOfEntry() const;

 private:
  void insert(unsigned char byte, std::string& echo);
  void eraseLast(std::string& echo);
  void echoCharacter(unsigned char byte, std::string& echo) const;
  // How many columns the character at `start` (to the line's end) takes.
  std::size_t width(std::size_t start) const;
  std::size_t lastCharacterStart() const;

  LineEditingKeys keys_;
  std::string entry_;
  std::string released_;
  bool quoteNext_ = false;
};

}  // namespace cuepick
