#include "platform/windows/watched_read.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/windows/handle.hpp"

namespace cuepick {
namespace {

std::size_t plainRead(HANDLE input, std::span<unsigned char> buffer) {
  DWORD got = 0;
  // The end of a pipe is a failure with ERROR_BROKEN_PIPE, the end of a file
  // a read of 0 bytes: both end the input, like any other failure.
  if (ReadFile(input, buffer.data(), shortLength(buffer.size()), &got, nullptr) == FALSE) {
    return 0;
  }
  return got;
}

// A read on a thread of its own, into a buffer of its own: when the wait
// for it is given up, the thread and what it reads outlive the caller's
// buffer.
struct PendingRead {
  HANDLE input = INVALID_HANDLE_VALUE;
  std::vector<unsigned char> bytes;
  std::size_t got = 0;
};

DWORD WINAPI readOnItsOwnThread(LPVOID parameter) {
  const std::unique_ptr<std::shared_ptr<PendingRead>> read(
      static_cast<std::shared_ptr<PendingRead>*>(parameter));
  (*read)->got = plainRead((*read)->input, (*read)->bytes);
  return 0;
}

Handle startReading(const std::shared_ptr<PendingRead>& read) {
  auto shared = std::make_unique<std::shared_ptr<PendingRead>>(read);
  Handle thread(CreateThread(nullptr, 0, readOnItsOwnThread, shared.get(), 0, nullptr));
  if (thread.valid()) {
    static_cast<void>(shared.release());  // the thread's own now
  }
  return thread;
}

constexpr bool isControlC(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != FALSE &&
         record.Event.KeyEvent.uChar.UnicodeChar == 0x03;
}

enum class Typed { Kept, ControlC, Unreadable };

// Takes what the console holds now, without waiting.
Typed takeTyped(HANDLE consoleInput, const std::function<void(const INPUT_RECORD&)>& typed) {
  std::array<INPUT_RECORD, 64> records{};
  DWORD waiting = 0;
  DWORD got = 0;
  if (GetNumberOfConsoleInputEvents(consoleInput, &waiting) == FALSE || waiting == 0 ||
      ReadConsoleInputW(consoleInput, records.data(),
                        std::min<DWORD>(waiting, static_cast<DWORD>(records.size())),
                        &got) == FALSE) {
    return Typed::Unreadable;
  }
  for (const INPUT_RECORD& record : std::span(records).first(got)) {
    if (isControlC(record)) {
      return Typed::ControlC;
    }
    typed(record);
  }
  return Typed::Kept;
}

}  // namespace

WatchedRead readWatchingConsole(HANDLE input, std::span<unsigned char> buffer, HANDLE consoleInput,
                                const std::function<void(const INPUT_RECORD&)>& typed) {
  if (consoleInput == nullptr || consoleInput == INVALID_HANDLE_VALUE) {
    return {plainRead(input, buffer), false};
  }
  const auto read = std::make_shared<PendingRead>();
  read->input = input;
  read->bytes.resize(buffer.size());
  const Handle thread = startReading(read);
  if (!thread.valid()) {
    return {plainRead(input, buffer), false};
  }
  // The console first: a Ctrl+C typed by the time the read is done wins.
  const std::array<HANDLE, 2> waited{consoleInput, thread.get()};
  bool watching = true;
  while (watching && WaitForMultipleObjects(static_cast<DWORD>(waited.size()), waited.data(), FALSE,
                                            INFINITE) == WAIT_OBJECT_0) {
    const Typed outcome = takeTyped(consoleInput, typed);
    if (outcome == Typed::ControlC) {
      return {0, true};
    }
    // A console that signals what it cannot give would be waited on in
    // vain, again and again: the read alone is waited for then.
    watching = outcome == Typed::Kept;
  }
  WaitForSingleObject(thread.get(), INFINITE);
  std::memcpy(buffer.data(), read->bytes.data(), read->got);
  return {read->got, false};
}

}  // namespace cuepick
