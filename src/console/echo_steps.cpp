#include "echo_steps.hpp"

#include <limits>

namespace cuepick {
namespace {

constexpr char kEscape = 0x1B;

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A CSI sequence's final byte ends it (0x40 to 0x7E).
constexpr bool isFinal(char c) {
  return c >= 0x40 && c <= 0x7E;
}

}  // namespace

std::vector<EchoStep> echoSteps(std::string_view echo) {
  std::vector<EchoStep> steps;
  std::size_t textStart = 0;
  std::size_t at = 0;
  const auto endText = [&](std::size_t end) {
    if (end > textStart) {
      steps.push_back({EchoStep::Kind::Text, echo.substr(textStart, end - textStart), 0});
    }
  };
  while (at < echo.size()) {
    if (echo[at] != kEscape) {
      ++at;
      continue;
    }
    endText(at);
    std::size_t next = at + 1;
    if (next < echo.size() && echo[next] == '[') {
      ++next;
      int count = 0;
      bool hasCount = false;
      bool plain = true;  // parameters of digits only
      while (next < echo.size() && !isFinal(echo[next])) {
        if (isDigit(echo[next]) && count < std::numeric_limits<int>::max() / 10) {
          count = count * 10 + (echo[next] - '0');
          hasCount = true;
        } else {
          plain = false;
        }
        ++next;
      }
      if (next < echo.size()) {
        const char final = echo[next++];
        const int moves = hasCount ? count : 1;
        if (plain && final == 'A') {
          steps.push_back({EchoStep::Kind::CursorUp, {}, moves});
        } else if (plain && final == 'B') {
          steps.push_back({EchoStep::Kind::CursorDown, {}, moves});
        } else if (plain && final == 'C') {
          steps.push_back({EchoStep::Kind::CursorRight, {}, moves});
        } else if (plain && count == 0 && final == 'J') {
          steps.push_back({EchoStep::Kind::EraseBelow, {}, 0});
        }
      }
    } else if (next < echo.size()) {
      ++next;  // a two-byte escape
    }
    at = next;
    textStart = next;
  }
  endText(at);
  return steps;
}

}  // namespace cuepick
