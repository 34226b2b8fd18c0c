// Preloaded into the program: poll() as macOS has it, which does not support
// devices and reports every terminal descriptor as POLLNVAL at once, whatever
// the terminal holds. Other descriptors go to the real poll().

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

namespace {

using PollFunction = int (*)(pollfd*, nfds_t, int);

PollFunction realPoll() {
  static const auto function = reinterpret_cast<PollFunction>(dlsym(RTLD_NEXT, "poll"));
  return function;
}

}  // namespace

extern "C" int poll(pollfd* fds, nfds_t count, int timeoutMillis) {
  int invalid = 0;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].fd >= 0 && isatty(fds[i].fd) != 0) {
      ++invalid;
    }
  }
  if (invalid == 0) {
    return realPoll()(fds, count, timeoutMillis);
  }
  // The other descriptors are only looked at, as they would be after a wait
  // that the terminals ended at once.
  int ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd >= 0 && isatty(fds[i].fd) != 0) {
      fds[i].revents = POLLNVAL;
    } else {
      realPoll()(&fds[i], 1, 0);
    }
    if (fds[i].revents != 0) {
      ++ready;
    }
  }
  return ready;
}
