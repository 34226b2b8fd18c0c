#include "console/token_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scripted_console.hpp"

namespace cuepick {
namespace {

using testing::fillFromString;

std::string describe(const std::optional<TokenStart>& entry) {
  if (!entry) {
    return "<end>";
  }
  std::string text(1, static_cast<char>(entry->first));
  if (entry->second != 0) {
    text += static_cast<char>(entry->second);
  }
  return text;
}

// A stream that hands out one chunk per fill, as a terminal hands out lines,
// and counts the fills.
TokenReader::Fill fillFromChunks(std::vector<std::string> chunks, std::size_t& fills) {
  return [chunks = std::move(chunks), &fills](std::span<unsigned char> buffer,
                                              std::string_view /*pendingToken*/) -> std::size_t {
    if (fills == chunks.size()) {
      return 0;
    }
    const std::string& chunk = chunks[fills++];
    std::copy(chunk.begin(), chunk.end(), buffer.begin());
    return chunk.size();
  };
}

// Every token the stream yields, then "<end>".
std::vector<std::string> allTokens(TokenReader& reader) {
  std::vector<std::string> tokens;
  for (;;) {
    tokens.push_back(describe(reader.readToken()));
    if (tokens.back() == "<end>" || tokens.size() > 16) {
      return tokens;
    }
  }
}

TEST(TokenReader, SplitsOnExactlyTheSixWhiteSpaceBytes) {
  struct Case {
    std::string input;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"1f\n", {"1f", "<end>"}},
      {"   2c\n", {"2c", "<end>"}},
      {"\t\n\v\f\r 2c", {"2c", "<end>"}},
      {"\n\n\n7\n", {"7", "<end>"}},
      {"1A2B\n", {"1A", "<end>"}},
      {"1A 2B\n", {"1A", "2B", "<end>"}},
      {"", {"<end>"}},
      {" \n\t ", {"<end>"}},
      // Neither the C1 controls, nor NBSP, nor the ASCII separators 28-31
      // count as white space.
      {std::string("\x85\xA0 \x1c\x1f"), {"\x85\xA0", "\x1c\x1f", "<end>"}},
      // A NUL byte is an ordinary token byte, kept as such.
      {std::string("\0a b", 4), {std::string(1, '\0') + "a", "b", "<end>"}},
  };
  for (const Case& c : cases) {
    TokenReader reader(fillFromString(c.input));
    EXPECT_EQ(allTokens(reader), c.tokens) << "input \"" << c.input << '"';
  }
}

TEST(TokenReader, TokensAcrossFillBoundariesAndOfAnyLength) {
  const std::string huge = "1A" + std::string(1 << 20, 'x') + " 2B";
  // A one-byte buffer fed one byte per call is the harshest split.
  TokenReader tiny(fillFromString(huge, 1), 1);
  EXPECT_EQ(allTokens(tiny), (std::vector<std::string>{"1A", "2B", "<end>"}));

  TokenReader chunked(fillFromString(" \n 1f \n\n e0", 3), 2);
  EXPECT_EQ(allTokens(chunked), (std::vector<std::string>{"1f", "e0", "<end>"}));
}

TEST(TokenReader, ReadsNoFurtherThanTheByteThatEndsTheToken) {
  // Each call of the fill is one line from a terminal; what follows the
  // first line must not be asked for before the second token is wanted.
  std::size_t fills = 0;
  TokenReader reader(fillFromChunks({"1A 2B\n", "3C\n"}, fills));
  EXPECT_EQ(describe(reader.readToken()), "1A");
  EXPECT_EQ(describe(reader.readToken()), "2B");
  EXPECT_EQ(fills, 1U);
  EXPECT_EQ(describe(reader.readToken()), "3C");
  EXPECT_EQ(fills, 2U);
}

TEST(TokenReader, AsksTheStreamAgainAfterItsEnd) {
  // A terminal goes on after an end-of-file key.
  std::size_t fills = 0;
  TokenReader reader(fillFromChunks({"", "  ", "", "9\n"}, fills));
  EXPECT_EQ(reader.readToken(), std::nullopt);
  EXPECT_EQ(reader.readToken(), std::nullopt);
  EXPECT_EQ(describe(reader.readToken()), "9");
  EXPECT_EQ(reader.readToken(), std::nullopt);
}

TEST(TokenReader, TokenAtTheEndOfInputWithoutWhiteSpace) {
  TokenReader reader(fillFromString("ab"));
  EXPECT_EQ(reader.readToken(), (TokenStart{'a', 'b'}));
  EXPECT_EQ(reader.readToken(), std::nullopt);
}

// What each fill is asked with: the token the stream left unfinished.
TEST(TokenReader, TellsTheFillTheTokenItLeftUnfinished) {
  std::vector<std::string> seen;
  std::size_t fills = 0;
  auto chunks = fillFromChunks({"1a 2", "f", "3 \n", "4"}, fills);
  TokenReader tokens([&](std::span<unsigned char> buffer, std::string_view pendingToken) {
    seen.emplace_back(pendingToken);
    return chunks(buffer, pendingToken);
  });
  EXPECT_EQ(describe(tokens.readToken()), "1a");
  EXPECT_EQ(describe(tokens.readToken()), "2f");
  EXPECT_EQ(describe(tokens.readToken()), "4");
  // Nothing between tokens: the first fill, and the one after `3 \n`.
  EXPECT_EQ(seen, (std::vector<std::string>{"", "2", "f", "", "4"}));
}

}  // namespace
}  // namespace cuepick
