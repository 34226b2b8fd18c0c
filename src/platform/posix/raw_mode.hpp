#pragma once

// Raw mode: the terminal's settings while the program reads single keys and
// edits the prompt's line itself, made from the saved terminal settings.

#include <termios.h>

#include "console/console_port.hpp"
#include "console/line_editor.hpp"

namespace cuepick {

// The saved settings with what reading single keys needs: no echo, no
// line buffering, no signal or flow-control characters, no input mapping,
// all eight bits, a break read as a byte; output processing is kept.
termios rawModeOf(const termios& saved);

// The line editing the saved terminal settings ask for.
LineEditingKeys lineEditingKeysOf(const termios& saved);

// The terminal in raw mode for as long as the object lives; the saved
// settings come back when the object goes, when the process is ended by a
// signal meanwhile, and while it is stopped.
class HeldRawMode {
 public:
  explicit HeldRawMode(int terminalFd);
  HeldRawMode(const HeldRawMode&) = delete;
  HeldRawMode& operator=(const HeldRawMode&) = delete;
  ~HeldRawMode();

  // Held once set; Orphaned when the job can never be in the foreground.
  RawMode::Outcome outcome() const { return outcome_; }
  // The saved terminal settings, as found before raw mode was set.
  const termios& savedSettings() const { return saved_; }
  // The terminal still has raw mode as it was set: no one else set it
  // meanwhile (a continue without a stop, a stop that no shell took the
  // terminal for). Also when its settings cannot be read.
  bool stillHeld() const;
  // Someone else set the terminal while the program was stopped (the
  // shell, the user's stty): those settings are the user's now, and the
  // ones saved before are not given back.
  void replaced();

 private:
  int fd_;
  RawMode::Outcome outcome_ = RawMode::Outcome::Refused;
  termios saved_{};
};

}  // namespace cuepick
