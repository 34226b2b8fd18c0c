#pragma once

// A console control event delivered to a handler as the system delivers it,
// for the tests of the handlers that give a console its mode back.

#include <thread>

#include "platform/windows/windows_api.hpp"

namespace cuepick {

// Calls `handler` with `event` on a thread of its own, as the system does,
// and returns its answer.
inline BOOL deliverControlEvent(BOOL(WINAPI* handler)(DWORD), DWORD event) {
  BOOL handled = TRUE;
  std::thread([&handled, handler, event] { handled = handler(event); }).join();
  return handled;
}

}  // namespace cuepick
