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
// drawn from the first character the screen shows otherwise: the cursor
// goes back there, the screen is cleared from there to its end and the
// rest of the line drawn; typing at the end and erasing the last character
// are drawn in place. Only what changed is rendered and laid out again,
// into buffers kept from key to key.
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

  explicit LineEditor(const LineEditingKeys& keys);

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
  // The rows the screen keeps (0 or less: unknown, as many as the line
  // needs) and the row among them that the start column is on. A line
  // taller than the screen is drawn a screenful at a time, around the
  // cursor, so that the cursor's row never goes off the screen.
  void setScreenRows(int rows, int startRow);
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
  // The line as it now is: its characters, where they land and the
  // character the cursor is on (past the last: at the end).
  struct Drawing {
    std::vector<ShownCharacter> characters;
    LineLayout layout;
    std::size_t cursor = 0;
  };
  // What the screen shows of the line where it differs from `line_`: the
  // characters from `from` on and their places, as they were drawn. The
  // ones before `from` are those of `line_`.
  struct ShownLine {
    std::size_t from = 0;
    std::vector<ShownCharacter> characters;
    std::vector<ScreenPlace> starts;
    ScreenPlace end;
    bool wrapPending = false;
    std::size_t cursor = 0;
    int cursorRow = 0;
    int firstColumn = 0;
    int width = 0;
    std::size_t size() const { return from + characters.size(); }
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
  // An editing character or a character of the entry; false when it
  // changed nothing.
  bool edit(unsigned char c);
  bool insert(std::string_view text);
  bool eraseBefore();
  bool eraseWordBefore();
  bool deleteAtCursor();
  bool moveCursor(TypedKey::Kind kind);
  // Puts the cursor back on a character's start, on or after the place it
  // is at when `forward`, else on or before it.
  void settleCursor(bool forward);

  // Whether a key that `changed` the line or not has anything to draw: a
  // key that changes nothing on a drawn line costs no layout.
  bool needsDrawing(bool changed) const;
  // The entry changed from its byte `at` on; the rendering is brought up
  // to date with the next refresh().
  void changedFrom(std::size_t at);
  // The pending token, the width or the start column changed.
  void changedAll();
  // Renders and lays out again what changed, keeping in `shown_` what the
  // screen shows of it.
  void refresh();
  // Keeps in `shown_` what the screen shows from character `from` on,
  // before `line_` changes there.
  void keepShownFrom(std::size_t from);
  // The index of the entry's first character that starts at or after its
  // byte `at`; past the last when none does.
  std::size_t characterAtOrAfter(std::size_t at) const;
  // Where the entry's character `index` starts in the entry.
  std::size_t entryOffsetOf(std::size_t index) const;
  CellWidths& widths();

  // Appends what brings the screen from what it shows to the line as it
  // now is, the cursor included.
  void update(DrawSteps& steps);
  // What brings the screen from `shown_` to `line_`.
  void changeTo(DrawSteps& steps) const;
  // The same, on a terminal that moves no cursor: from the end only.
  void changeAtEndTo(DrawSteps& steps) const;
  void moveCursorTo(DrawSteps& steps) const;
  // Draws the line again from the first of its characters at or before
  // `changed` that the screen shows in its place, after the cursor is
  // brought there; from its start when there is none.
  void redrawFrom(std::size_t changed, DrawSteps& steps) const;
  // Whether the line can be drawn again from character `index`: it starts
  // where the screen has a cell of the line already, on a cursor place.
  bool redrawsFrom(std::size_t index) const;
  // The line from character `from` on, the cursor then put in its place.
  void drawFrom(std::size_t from, DrawSteps& steps) const;
  // From the cursor back to the line's start, all of it cleared.
  void backToStart(DrawSteps& steps) const;
  // On a screen of known rows: whether the whole line fits below where it
  // starts without writing the last row's last column (the Windows console
  // goes on to the next row as soon as that is written, and there that
  // scrolls).
  bool fitsOnScreen() const;
  // The characters whose cells are all on the rows from `top` to `bottom`,
  // `from` to `to`, and where the cursor is after the last of them,
  // counted from its start.
  struct ShownRows {
    std::size_t from = 0;
    std::size_t to = 0;
    LineLayout after;
  };
  ShownRows charactersOnRows(int top, int bottom) const;
  // The rows of the line around the cursor that the screen has room for,
  // from the first row of it that is shown on.
  void drawWindow(DrawSteps& steps);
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
  TableCellWidths tableWidths_;

  Drawing line_;
  std::size_t prefixCharacters_ = 0;        // the pending token's characters, first in `line_`
  std::optional<std::size_t> changedFrom_;  // the entry's first byte not rendered as it is
  bool changedAll_ = true;
  ShownLine shown_;
  Shown state_ = Shown::NothingYet;
  // On a screen of known rows: the screen's row of the line's first row
  // (less than 0 once it has gone off the top), and, while only some rows
  // of the line are shown, the first of them.
  int screenRows_ = 0;
  int firstRowOnScreen_ = 0;
  bool windowed_ = false;
  int windowTop_ = 0;
};

}  // namespace cuepick
