/*
 * Splits the echo in one left-to-right scan: bytes gather into a text run until an ESC closes it,
 * then the sequence is parsed and the next run starts right after it. The parser reports an end
 * even when it yields no step, so the scan can skip what it does not use. Text steps are views, so
 * the echoed bytes must outlive them.
 */
#include "echo_steps.hpp"

#include <limits>
#include <optional>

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

// The control sequence whose parameters start at `at`, after ESC [: the
// step it makes, if any, and where it ends.
struct ControlSequence {
  std::optional<EchoStep> step;
  std::size_t end = 0;
};

ControlSequence controlSequence(std::string_view echo, std::size_t at) {
  int count = 0;
  bool hasCount = false;
  bool plain = true;  // parameters of digits only
  while (at < echo.size() && !isFinal(echo[at])) {
    // The bound keeps the multiplication below from overflowing; a digit beyond it makes the
    // sequence not plain, so it gives no step.
    if (isDigit(echo[at]) && count < std::numeric_limits<int>::max() / 10) {
      count = count * 10 + (echo[at] - '0');
      hasCount = true;
    } else {
      plain = false;
    }
    ++at;
  }
  // Cut short before its final byte: the rest of the echo is used up without a step.
  if (at == echo.size()) {
    return {std::nullopt, at};
  }
  const char final = echo[at++];
  const int moves = hasCount ? count : 1;
  if (!plain) {
    return {std::nullopt, at};
  }
  switch (final) {
    case 'A':
      return {EchoStep{EchoStep::Kind::CursorUp, {}, moves}, at};
    case 'B':
      return {EchoStep{EchoStep::Kind::CursorDown, {}, moves}, at};
    case 'C':
      return {EchoStep{EchoStep::Kind::CursorRight, {}, moves}, at};
    case 'J':
      // ESC [ J and ESC [ 0 J both arrive with 0; ESC [ 2 J gives no step.
      if (count == 0) {
        return {EchoStep{EchoStep::Kind::EraseBelow, {}, 0}, at};
      }
      break;
    default:
      break;
  }
  return {std::nullopt, at};
}

}  // namespace

std::vector<EchoStep> echoSteps(std::string_view echo) {
  std::vector<EchoStep> steps;
  std::size_t textStart = 0;
  std::size_t at = 0;
  const auto endText = [&](std::size_t end) {
    // Back-to-back sequences leave an empty run between them, which adds no step.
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
      const ControlSequence sequence = controlSequence(echo, next + 1);
      if (sequence.step) {
        steps.push_back(*sequence.step);
      }
      next = sequence.end;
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
