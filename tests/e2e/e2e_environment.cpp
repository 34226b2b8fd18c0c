// Checks made once before any end-to-end test runs, so that a setup that
// cannot work fails or skips at once and says why.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "pty_session.hpp"

namespace cuepick::e2e {
namespace {

// The status CTest reads as a skipped test (SKIP_RETURN_CODE).
constexpr int kSkippedStatus = 77;

class E2eEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A failure here would leave every test reported as skipped.
    if (const std::optional<std::string> reason = binaryUnavailable()) {
      std::cerr << "e2e tests: " << *reason << " (CUEPICK_BINARY, CUEPICK_EMULATOR)\n";
      std::exit(EXIT_FAILURE);
    }
    // The suite's rerun with a library preloaded into every session proves
    // nothing where that library cannot reach the program. Skipped in the
    // environment, gtest would report the test passed; CTest takes this
    // status for skipped.
    const char* everySession = std::getenv("CUEPICK_E2E_PRELOAD");
    if (everySession != nullptr && *everySession != '\0' && !preloadReachesProgram()) {
      std::cout << "e2e tests: skipped: " << everySession
                << " is preloaded into every session, but no preloaded library reaches a "
                   "static or emulated cuepick\n";
      std::exit(kSkippedStatus);
    }
  }
};

const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new E2eEnvironment);

}  // namespace
}  // namespace cuepick::e2e
