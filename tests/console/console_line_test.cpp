#include "console/console_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cuepick {
namespace {

// A console that hands out `text` at most `chunk` units per read, then
// nothing.
ConsoleUnitsRead unitsInChunks(std::u16string text, std::size_t chunk) {
  return [text = std::move(text), chunk,
          next = std::size_t{0}](std::span<char16_t> units) mutable -> std::size_t {
    const std::size_t count = std::min({chunk, units.size(), text.size() - next});
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(next), count, units.begin());
    next += count;
    return count;
  };
}

// What the fill hands on up to each of its ends of input, until the console
// has nothing more.
std::vector<std::string> bytesBetweenEnds(TokenReader::Fill fill, std::size_t bufferSize) {
  std::vector<unsigned char> buffer(bufferSize);
  std::vector<std::string> pieces(1);
  for (int emptyPieces = 0; emptyPieces < 2;) {
    const std::size_t got = fill(buffer);
    if (got == 0) {
      emptyPieces = pieces.back().empty() ? emptyPieces + 1 : 0;
      pieces.emplace_back();
      continue;
    }
    pieces.back().append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // The ends of the used-up console are not the line's business.
  while (!pieces.empty() && pieces.back().empty()) {
    pieces.pop_back();
  }
  return pieces;
}

// Every case is read in chunks of every size and into buffers of every size
// up to past its length: where a read or a buffer ends changes nothing.
TEST(ConsoleLine, HandsOnTypedTextAsUtf8AndEndsTheInputAtCtrlZ) {
  struct Case {
    const char* what;
    std::u16string typed;
    std::vector<std::string> pieces;  // the bytes up to each end of input
  };
  const Case cases[] = {
      {"ASCII", u"1f\r\n", {"1f\r\n"}},
      {"beyond ASCII", u"\u00e9 \u20ac \u65e5\r\n", {"\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\r\n"}},
      {"a surrogate pair", u"\xD83C\xDFB5\r\n", {"\xF0\x9F\x8E\xB5\r\n"}},
      {"a second half without its first",
       u"\xDFB5"
       u"7\r\n",
       {"\xEF\xBF\xBD"
        "7\r\n"}},
      {"a first half without its second",
       u"\xD83C"
       u"7\r\n",
       {"\xEF\xBF\xBD"
        "7\r\n"}},
      {"Ctrl+Z alone on a line", u"\x1a\r\n2b\r\n", {"", "2b\r\n"}},
      {"Ctrl+Z takes its line with it",
       u"\x1a"
       u"1f\r\n2b\r\n",
       {"", "2b\r\n"}},
      {"Ctrl+Z after the first line", u"1f\r\n\x1a\r\n3c\r\n", {"1f\r\n", "3c\r\n"}},
      {"Ctrl+Z within a line is data", u"1\x1a\r\n", {"1\x1a\r\n"}},
      {"Ctrl+Z after a blank is data", u" \x1a\r\n", {" \x1a\r\n"}},
      {"a carriage return alone starts no line", u"5\r\x1a\r\n", {"5\r\x1a\r\n"}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk = 1; chunk <= c.typed.size(); ++chunk) {
      for (std::size_t bufferSize = 1; bufferSize <= c.typed.size() * 4 + 1; ++bufferSize) {
        EXPECT_EQ(bytesBetweenEnds(consoleLineFill(unitsInChunks(c.typed, chunk)), bufferSize),
                  c.pieces)
            << c.what << ", reads of " << chunk << ", buffer of " << bufferSize;
      }
    }
  }
}

}  // namespace
}  // namespace cuepick
