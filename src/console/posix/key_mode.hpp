#pragma once

// Key mode: the terminal's settings while the program reads single keys and
// edits the prompt's line itself, mapped from the user's own settings.

#include <termios.h>

#include "console/line_editor.hpp"

namespace cuepick {

// The user's settings with what reading single keys needs: no echo, no
// line buffering, no signal or flow-control characters, no input mapping,
// all eight bits; output processing is kept.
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

  bool active() const { return active_; }
  // The terminal's own settings, as found before key mode was set.
  const termios& ownSettings() const { return own_; }

 private:
  int fd_;
  bool active_ = false;
  termios own_{};
};

}  // namespace cuepick
