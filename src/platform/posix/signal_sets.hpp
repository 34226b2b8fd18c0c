#pragma once

// The signals the program handles, listed once, and the signal masks it
// runs with: outside the waits for the terminal, the signals that ask for a
// redraw are blocked; during them, they are let in.

#include <array>
#include <csignal>

namespace cuepick {

// Every signal whose default action ends the process, with or without a
// core dump, and that can be caught, but the real-time ones; SIGXFSZ is
// ignored instead.
inline constexpr std::array kEndingSignals{
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// Each ending signal, the real-time ones included.
template <typename Action>
void forEachEndingSignal(Action action) {
  for (const int signalNumber : kEndingSignals) {
    action(signalNumber);
  }
#ifdef SIGRTMIN
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    action(signalNumber);
  }
#endif
}

// The stops that a terminal or job control sends; each is handled alike.
inline constexpr std::array kStopSignals{SIGTSTP, SIGTTIN, SIGTTOU};

// The signals that ask for the screen to be drawn again: blocked outside
// the waits for the terminal. The stops are not among them: they act
// wherever the program is, a wait for a redirected input included.
inline constexpr std::array kRedrawSignals{SIGCONT, SIGWINCH};

// Every signal whose handler uses the saved terminal state or makes a
// redraw request: the ending signals, the stops, SIGCONT and SIGWINCH.
sigset_t handledSignals();

// The masks installSignalHandlers() sets: `outsideWaits` is in force from
// then on, `whileWaiting` during each wait for the terminal.
void setSignalMasks(const sigset_t& outsideWaits, const sigset_t& whileWaiting);
// The mask for a wait on the terminal; nullptr before the handlers are
// installed.
const sigset_t* maskWhileWaiting();
// The mask outside the waits; nullptr before the handlers are installed.
const sigset_t* maskOutsideWaits();

// The signals blocked for as long as it lives.
class BlockedSignals {
 public:
  explicit BlockedSignals(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &previous_); }
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

// Gives the signal its default action back, keeping the disposition it
// had in `kept`. Async-signal-safe.
void restoreDefaultAction(int signalNumber, struct sigaction* kept = nullptr);

}  // namespace cuepick
