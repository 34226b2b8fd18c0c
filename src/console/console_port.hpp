#pragma once

// What a platform gives the portable console (TerminalConsole): operations
// on its devices, and the facts about them that hold for the whole run. The
// console decides what is read, drawn and when; a port only carries it out.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cell_widths.hpp"
#include "draw_step.hpp"
#include "key_record_decoder.hpp"
#include "line_editor.hpp"
#include "prompt.hpp"
#include "screen_output.hpp"

namespace cuepick {

// Why the screen is to be drawn again.
enum class RedrawRequest {
  None,
  Resized,   // the terminal's size changed
  Continued  // the program was continued (and may have been resized meanwhile)
};

// The stronger of two requests: a continue asks for all that a resize does.
constexpr RedrawRequest operator|(RedrawRequest a, RedrawRequest b) {
  return a > b ? a : b;
}

// What a wait for the console's keys ended with.
struct InputRead {
  enum class Status {
    Byte,         // `byte`, from a terminal
    Record,       // `record`, from the Windows console
    TimedOut,     // nothing came within the time given
    Interrupted,  // a signal cut the wait short: `redraw` says what it asked for
    Closed        // no key can come any more (a hung-up terminal, a closed console)
  };
  Status status = Status::Closed;
  unsigned char byte = 0;
  KeyRecord record;
  RedrawRequest redraw = RedrawRequest::None;

  static InputRead ofByte(unsigned char b) { return {Status::Byte, b, {}, RedrawRequest::None}; }
  static InputRead ofRecord(const KeyRecord& r) {
    return {Status::Record, 0, r, RedrawRequest::None};
  }
  static InputRead interrupted(RedrawRequest redraw) {
    return {Status::Interrupted, 0, {}, redraw};
  }
  static InputRead of(Status status) { return {status, 0, {}, RedrawRequest::None}; }
};

// What became of taking raw mode.
struct RawMode {
  enum class Outcome {
    Held,     // the terminal reads single keys
    Refused,  // there is no terminal, or it refused the settings
    Orphaned  // the job can never reach the terminal's foreground (an
              // orphaned process group): nothing may be drawn on it
  };
  Outcome outcome = Outcome::Refused;
  // The line editing the saved terminal settings ask for; valid when Held.
  // `keys.utf8` is the terminal's IUTF8 flag, before the locale has its say.
  LineEditingKeys keys;
};

// Stops and continues, and the terminal's foreground job: POSIX job control.
class JobControl {
 public:
  virtual ~JobControl() = default;
  // Returns once the job is in the terminal's foreground, stopped until
  // then; false when it can never get there (an orphaned process group).
  virtual bool awaitForeground() = 0;
  // What asked for a redraw since the last take (a continue, a resize);
  // None when nothing did. A wait that a signal cut short takes it too
  // (InputRead::redraw).
  virtual RedrawRequest takeRedrawRequest() = 0;
  // After a continue, in the foreground: raw mode taken again from the
  // settings the terminal has now. Settings someone else gave it while the
  // program was stopped (the shell's, the user's stty) become the saved
  // terminal settings, given back at exit, and their line editing is
  // returned; raw mode that is still as the program set it stays.
  virtual RawMode takeRawModeAgain() = 0;
};

// The facts a port states once, at start.
struct PortFacts {
  // Standard output is the console the keys come from: the screen is drawn
  // there.
  bool outputIsTerminal = false;
  // Where standard input comes from.
  enum class Input {
    Terminal,       // the console the keys come from: the program edits its line
    OtherTerminal,  // another terminal, with its own line discipline
    Data            // a file or a pipe, which may begin with a byte-order mark
  };
  Input input = Input::Data;
  // The keys arrive as terminal bytes, or as the Windows console's key
  // records.
  enum class Keys { Bytes, Records };
  Keys keys = Keys::Bytes;
  // The terminal understands cursor movement and erasing (TERM is not
  // "dumb").
  bool movesCursor = true;
  // The console window opened for this process alone; see
  // Console::ownsWindow().
  bool ownsWindow = false;
  // Text input ends at Ctrl+Z (character 26): at the start of a console
  // line, and anywhere in redirected text, as the Windows C runtime reads it.
  bool endsAtCtrlZ = false;
  // Raw mode stays while another standard input is read: the console is
  // watched then, and Ctrl+C must arrive there as a key (Windows). Elsewhere
  // the saved terminal settings come back, so that its signal characters
  // work as they always have.
  bool keepsRawModeForOtherInput = false;
  // The console says which column its cursor is in (ScreenSize); a
  // terminal would only say it by a reply among the keys typed ahead, and
  // the prompt's line then starts at the row's first column.
  bool reportsCursorColumn = false;
  // The locale that names the character set (terminal_encoding.hpp), read
  // from the environment at start; with the terminal's IUTF8 flag it
  // decides whether a character is a UTF-8 sequence or a byte.
  std::string characterLocale;
  // Where the line editor takes the widths of shown characters from: a
  // console that can say where a character landed measures them; nullptr
  // for the editor's own table. Owned by the port.
  CellWidths* cellWidths = nullptr;
  // Job control where the platform has it; nullptr on Windows. Owned by
  // the port.
  JobControl* jobControl = nullptr;
};

struct ScreenSize {
  int columns = 0;       // 0 when the console does not say
  int cursorColumn = 0;  // only where PortFacts::reportsCursorColumn
  // The rows the screen keeps, above which a cursor cannot go, and the
  // cursor's row among them; 0 rows when the console does not say.
  int rows = 0;
  int cursorRow = 0;
};

class ConsolePort {
 public:
  virtual ~ConsolePort() = default;

  virtual const PortFacts& facts() const = 0;

  // Waits for the next byte or key record from the console the keys come
  // from, in raw mode: as long as it takes, or at most `within`.
  virtual InputRead readKeyInput(std::optional<std::chrono::milliseconds> within) = 0;
  // Reads standard input when it is not that console (PortFacts::input):
  // how many bytes it stored in `buffer`, 0 at its end or on an error.
  // Another terminal gives no more than it has released.
  virtual std::size_t readStandardInput(std::span<unsigned char> buffer) = 0;

  // Standard output, in order; in one write where the platform can.
  virtual void writeOutput(std::span<const ScreenPiece> pieces) = 0;
  virtual void writeError(std::string_view text) = 0;
  // On the console itself, as its own echo would be, never into a
  // redirected standard output: the prompt's line.
  virtual void draw(std::span<const DrawStep> steps) = 0;

  // Raw mode, set unless it holds already, once the job is in the
  // foreground.
  virtual RawMode takeRawMode() = 0;
  // The saved terminal settings back.
  virtual void giveBackRawMode() = 0;
  virtual ScreenSize screenSize() = 0;

  // Sends the signal as the terminal sends it. An interrupt or a quit that
  // is not ignored ends the program there; a suspend returns once the
  // program is continued, or at once when it was not stopped.
  virtual RaiseOutcome raise(PromptSignal signal) = 0;
};

}  // namespace cuepick
