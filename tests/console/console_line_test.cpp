#include "console/console_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cuepick {
namespace {

// A console whose lines are `lines`, then none.
LineRead linesOf(std::vector<std::string> lines) {
  return [lines = std::move(lines),
          next = std::size_t{0}](std::string_view /*pendingToken*/) mutable -> std::string {
    return next < lines.size() ? lines[next++] : std::string();
  };
}

// What the fill hands on up to each of its ends of input, until the console
// has nothing more (two ends in a row with nothing between).
std::vector<std::string> bytesBetweenEnds(TokenReader::Fill fill, std::size_t bufferSize) {
  std::vector<unsigned char> buffer(bufferSize);
  std::vector<std::string> pieces(1);
  for (int emptyPieces = 0; emptyPieces < 2;) {
    const std::size_t got = fill(buffer, {});
    if (got == 0) {
      emptyPieces = pieces.back().empty() ? emptyPieces + 1 : 0;
      pieces.emplace_back();
      continue;
    }
    pieces.back().append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  while (!pieces.empty() && pieces.back().empty()) {
    pieces.pop_back();
  }
  return pieces;
}

// Every case is read into buffers of every size up to past its length: where
// a buffer ends changes nothing.
TEST(ConsoleLine, HandsOnTheLinesAndEndsTheInputAtCtrlZOnALineStart) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> pieces;  // the bytes up to each end of input
  };
  const Case cases[] = {
      {"one line", {"1f\n"}, {"1f\n"}},
      {"lines read on", {"1f\n", "\xE6\x97\xA5 2b\n"}, {"1f\n\xE6\x97\xA5 2b\n"}},
      {"Ctrl+Z alone on a line", {"\x1a\n", "2b\n"}, {"", "2b\n"}},
      {"Ctrl+Z takes its line with it",
       {"\x1a"
        "1f\n",
        "2b\n"},
       {"", "2b\n"}},
      {"Ctrl+Z after the first line", {"1f\n", "\x1a\n", "3c\n"}, {"1f\n", "3c\n"}},
      {"Ctrl+Z within a line is data", {"1\x1a\n"}, {"1\x1a\n"}},
      {"Ctrl+Z after a blank is data", {" \x1a\n"}, {" \x1a\n"}},
  };
  for (const Case& c : cases) {
    for (std::size_t bufferSize = 1; bufferSize <= 12; ++bufferSize) {
      EXPECT_EQ(bytesBetweenEnds(consoleLineFill(linesOf(c.lines)), bufferSize), c.pieces)
          << c.what << ", buffer of " << bufferSize;
    }
  }
}

}  // namespace
}  // namespace cuepick
