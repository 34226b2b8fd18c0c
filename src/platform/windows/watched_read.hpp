#pragma once

// A read of a file or pipe while the console input is watched, so that a
// key typed at the console is seen while the read waits.

#include <cstddef>
#include <functional>
#include <span>

#include "platform/windows/windows_api.hpp"

namespace cuepick {

struct WatchedRead {
  std::size_t got = 0;       // the bytes read; 0 at the end of the input or on a failure
  bool interrupted = false;  // Ctrl+C was typed at the console first: nothing was read
};

// Reads once from `input` into `buffer`. Meanwhile every record that comes
// to the console input `consoleInput` is taken out of it and handed to
// `typed`, in order, so that no key typed then is lost. A Ctrl+C key press
// (a record in raw mode) ends the wait at once with `interrupted`: the read
// is left waiting on a thread of its own and what it brings later is
// dropped, so the caller is to end the process then. Without a console
// input (an invalid handle) it is a plain read.
WatchedRead readWatchingConsole(HANDLE input, std::span<unsigned char> buffer, HANDLE consoleInput,
                                const std::function<void(const INPUT_RECORD&)>& typed);

}  // namespace cuepick
