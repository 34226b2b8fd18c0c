#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cell_widths.hpp"
#include "draw_step.hpp"
#include "entry_rendering.hpp"
#include "typed_key.hpp"

namespace cuepick {

// The line-editing characters and input mapping of the saved terminal
// settings; a character is absent when the terminal has it switched off.
// The Windows console's conventions fit here too: Backspace (0x08) as
// erase, Esc as kill, Ctrl+C as interrupt, no suspend.
struct LineEditingKeys {
  std::optional<unsigned char> erase;      // removes the character before the cursor
  std::optional<unsigned char> kill;       // clears the line
  std::optional<unsigned char> wordErase;  // removes the word before the cursor
  std::optional<unsigned char> endOfFile;  // releases the line; on an empty one, the end
  std::optional<unsigned char> interrupt;  // these three raise their signal
  std::optional<unsigned char> quit;
  std::optional<unsigned char> suspend;
  std::optional<unsigned char> literalNext;  // the next key, when a character, is plain text
  bool utf8 = false;                         // a character is a whole UTF-8 sequence
  bool echo = true;
  // A signal character is echoed as ^X; without, not at all. The line
  // itself always shows its control characters as ^X.
  bool echoControl = true;
  bool ignoreCarriageReturn = false;
  bool carriageReturnIsNewLine = true;
  bool newLineIsCarriageReturn = false;
  // The terminal moves its cursor only forward and back by a backspace
  // (TERM=dumb): no escape sequence is written, and the line is edited at
  // its end only.
  bool movesCursor = true;
};

// Edits one line of input typed at a terminal, as its own line discipline
// does, with a cursor within the line, and says in drawing steps what
// brings the screen to show the line and the cursor where they are. Every character of
// the line is shown in a form that can be seen (entry_rendering.hpp). It
// knows the screen's width and what the terminal does at its right edge (a
// character written in the last column leaves the cursor there until the
// next one), so what it writes is right on a line that wraps. A change is
// drawn by going back to the line's start, clearing to the end of the
// screen and drawing the whole line; typing at the end and erasing the
// last character are drawn in place.
//
class LineEditor {
 public:
  enum class Event {
    Editing,    // nothing to act on yet
    Released,   // release() holds the line (or the end of input when empty)
    Interrupt,  // the interrupt character was typed; the line is kept
    Quit,       // the quit character, likewise
    Suspend     // the suspend character, likewise
  };

  // Used while the terminal's width is unknown.
  static constexpr int kDefaultWidth = 80;

  explicit LineEditor(const LineEditingKeys& keys) : keys_(keys) {}

  // Takes one typed key: its text as typed bytes, a whole character at
  // once, or an editing key; appends what the screen should show to
  // `steps`.
  Event take(const TypedKey& key, DrawSteps& steps);
  // The line released by the last Released event: ended by its line feed,
  // or without one when the end-of-file character released it. Empty
  // when that character came on an empty line: the end of input.
  std::string release();
  // Forgets the line typed so far, as the terminal does after a signal.
  void discardEntry();

  // The line editing the terminal's settings ask for now, read again after
  // a continue. Whatever the screen shows is drawn again afterwards.
  void setKeys(const LineEditingKeys& keys) { keys_ = keys; }
  // The terminal's width in columns; 0 or less when unknown. Whatever the
  // screen shows is drawn again with echoOfEntry() or redrawInPlace()
  // afterwards.
  void setWidth(int columns);
  // The column the entry's first row starts at, after what the program
  // wrote before it.
  void setStartColumn(int column);
  // The pending token: shown before the entry and not edited with it,
  // what the end-of-file character released and the program has not used
  // yet. It also grows by itself with each line that character releases.
  void setPendingToken(std::string text);

  // Draws the pending token and the line typed so far, with the cursor in
  // place, for a terminal whose cursor is at the start column of a row that
  // shows nothing of it yet (a new prompt, or a screen drawn again).
  DrawSteps echoOfEntry();
  // Draws the pending token and the line again where they are shown: from
  // the cursor back to the entry's first row, for a screen that was not
  // cleared (standard output elsewhere). A terminal that moves no cursor
  // gets them on a fresh row.
  DrawSteps redrawInPlace();
  // Where the widths of shown characters come from; nullptr (the default):
  // the built-in table. Kept by pointer, it must outlive the editor's use.
  // It is asked each time the line is laid out: one that measures slowly
  // remembers its answers, as the Windows console's measure does.
  void setCellWidths(CellWidths* widths);

  // The line typed so far and the cursor's place in it, in bytes.
  const std::string& entry() const { return entry_; }
  std::size_t cursor() const { return cursor_; }

 private:
  // What the screen shows of the line, or would show once drawn.
  struct Drawing {
    std::vector<ShownCharacter> characters;
    LineLayout layout;
    std::size_t cursor = 0;  // the character the cursor is on; past the last: at the end
    int firstColumn = 0;     // where the line starts
  };
  enum class Shown {
    Drawn,       // the screen shows `shown_`, the cursor included
    NothingYet,  // the cursor is at the start column; nothing of the line is shown
    FreshRow     // the cursor is at the left edge of an empty row
  };

  Event takeByte(unsigned char byte, DrawSteps& steps);
  // The signal that `byte` raises, if it is a signal character.
  std::optional<Event> signalOf(unsigned char byte) const;
  Event raise(Event signal, unsigned char byte, DrawSteps& steps);
  // The byte as the terminal's mapping of Enter and line feed makes it;
  // none when the terminal ignores it.
  std::optional<unsigned char> mapped(unsigned char byte) const;
  Event releaseLine(DrawSteps& steps);
  Event releaseAtEndOfFile(DrawSteps& steps);
  // An editing character or a character of the entry.
  void edit(unsigned char c);
  void insert(std::string_view text);
  void eraseBefore();
  void eraseWordBefore();
  void deleteAtCursor();
  void moveCursor(TypedKey::Kind kind);
  // Puts the cursor back on a character's start, on or after the place it
  // is at when `forward`, else on or before it.
  void settleCursor(bool forward);
  // The clusters of the entry only, as offsets into it.
  std::vector<std::size_t> entryBoundaries() const;

  // Appends what brings the screen from what it shows to the line as it
  // now is, the cursor included.
  void update(DrawSteps& steps);
  Drawing drawingOfLine();
  // What brings the screen from `shown_` to `now`.
  void changeTo(const Drawing& now, DrawSteps& steps) const;
  // The same, on a terminal that moves no cursor: from the end only.
  void changeAtEndTo(const Drawing& now, DrawSteps& steps) const;
  void moveCursorTo(const Drawing& now, DrawSteps& steps) const;
  static void drawWhole(const Drawing& now, DrawSteps& steps);
  // From the cursor back to the line's start, all of it cleared.
  void backToStart(DrawSteps& steps) const;
  // A signal character as ^X after the line, the cursor at its end.
  void drawControlAfterLine(unsigned char byte, DrawSteps& steps) const;
  int firstColumn() const { return std::min(startColumn_, width() - 1); }
  int width() const { return width_ > 0 ? width_ : kDefaultWidth; }

  LineEditingKeys keys_;
  std::string pendingToken_;
  std::string entry_;
  std::size_t cursor_ = 0;
  std::string released_;
  bool quoteNext_ = false;
  int width_ = 0;
  int startColumn_ = 0;
  CellWidths* cellWidths_ = nullptr;

  Drawing shown_;
  Shown state_ = Shown::NothingYet;
};

}  // namespace cuepick
