#pragma once

// A console mode set for a while and the mode before it given back: when
// the object goes, and also by a console control handler when a control
// event (Ctrl+Break, the window closed) ends the process meanwhile.

#include <atomic>

#include "platform/windows/windows_api.hpp"

namespace cuepick {

// Where a console control handler finds the mode to give back. The system
// runs a handler on a thread of its own, so `held_` is stored last and read
// first.
class SavedConsoleMode {
 public:
  void keep(HANDLE console, DWORD mode);
  void forget();
  // In the handler: the kept mode back on its console, if one is kept.
  void giveBack() const;

 private:
  std::atomic<HANDLE> console_{INVALID_HANDLE_VALUE};
  std::atomic<DWORD> mode_{0};
  std::atomic<bool> held_{false};
};

// `mode` on `console`, whose mode was `found`, for as long as the object
// lives; `saved` keeps `found` meanwhile. held() is false when the console
// refused the mode.
class HeldConsoleMode {
 public:
  HeldConsoleMode(SavedConsoleMode& saved, HANDLE console, DWORD found, DWORD mode);
  HeldConsoleMode(const HeldConsoleMode&) = delete;
  HeldConsoleMode& operator=(const HeldConsoleMode&) = delete;
  ~HeldConsoleMode();

  bool held() const { return held_; }

 private:
  SavedConsoleMode& saved_;
  HANDLE console_;
  DWORD found_;
  bool held_ = false;
};

}  // namespace cuepick
