#include "platform/posix/signal_sets.hpp"

namespace cuepick {
namespace {

// Set once, by installSignalHandlers(), before any wait.
struct SignalMasks {
  bool installed = false;
  sigset_t outsideWaits{};
  sigset_t whileWaiting{};
};
SignalMasks signalMasks;

}  // namespace

sigset_t handledSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signalNumber : kRedrawSignals) {
    sigaddset(&signals, signalNumber);
  }
  for (const int signalNumber : kStopSignals) {
    sigaddset(&signals, signalNumber);
  }
  forEachEndingSignal([&signals](int signalNumber) { sigaddset(&signals, signalNumber); });
  return signals;
}

void setSignalMasks(const sigset_t& outsideWaits, const sigset_t& whileWaiting) {
  signalMasks.outsideWaits = outsideWaits;
  signalMasks.whileWaiting = whileWaiting;
  signalMasks.installed = true;
}

const sigset_t* maskWhileWaiting() {
  return signalMasks.installed ? &signalMasks.whileWaiting : nullptr;
}

const sigset_t* maskOutsideWaits() {
  return signalMasks.installed ? &signalMasks.outsideWaits : nullptr;
}

void restoreDefaultAction(int signalNumber, struct sigaction* kept) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, kept);
}

}  // namespace cuepick
