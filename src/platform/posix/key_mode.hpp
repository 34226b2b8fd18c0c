#pragma once

// Key mode: the terminal's settings while the program reads single keys and
// edits the prompt's line itself, mapped from the user's own settings.

#include <termios.h>

#include "console/line_editor.hpp"
#include "console/terminal_port.hpp"

namespace cuepick {

// The user's settings with what reading single keys needs: no echo, no
// line buffering, no signal or flow-control characters, no input mapping,
// all eight bits, a break read as a byte; output processing is kept.
termios keyModeOf(const termios& own);

// The line editing the terminal's own settings ask for.
LineEditingKeys lineEditingKeysOf(const termios& own);

// The terminal in the mode single key presses are read in, for as long as the
// object lives; its own settings come back when the object goes, when the
// process is ended by a signal meanwhile, and while it is stopped.
class KeyMode {
 public:
  explicit KeyMode(int terminalFd);
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;
  ~KeyMode();

  // Held once set; OutOfReach when the job can never be in the foreground.
  KeyModeOutcome outcome() const { return outcome_; }
  // The terminal's own settings, as found before key mode was set.
  const termios& ownSettings() const { return own_; }

 private:
  int fd_;
  KeyModeOutcome outcome_ = KeyModeOutcome::Refused;
  termios own_{};
};

}  // namespace cuepick
