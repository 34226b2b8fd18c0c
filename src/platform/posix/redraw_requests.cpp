#include "platform/posix/redraw_requests.hpp"

#include <csignal>

namespace cuepick {
namespace {

// Written by the handlers, read and cleared outside them.
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

}  // namespace

void requestRedrawForContinue() {
  continued = 1;
}

void requestRedrawForResize() {
  resized = 1;
}

bool redrawRequested() {
  return continued != 0 || resized != 0;
}

RedrawRequest takeRedrawRequest() {
  RedrawRequest request = RedrawRequest::None;
  if (resized != 0) {
    resized = 0;
    request = RedrawRequest::Resized;
  }
  if (continued != 0) {
    continued = 0;
    request = RedrawRequest::Continued;
  }
  return request;
}

}  // namespace cuepick
