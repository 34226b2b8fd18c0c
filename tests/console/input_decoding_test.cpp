/*
 * Checks the two filters that sit between a byte source and the TokenReader: decodingByteOrderMark
 * and endingAtEndOfFileCharacter. Both wrap a Fill and are a Fill themselves, where a result of 0
 * means an end of input. The tests feed them from a string cut into reads of a fixed size, or from
 * a list of chunks with ends in between, and collect what comes out either as bytes or through a
 * real TokenReader. The tables run over several read and buffer sizes, since neither may change
 * the result.
 */
#include "console/input_decoding.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "scripted_console.hpp"

namespace cuepick {
namespace {

using namespace std::string_literals;
using testing::fillFromString;

// Everything the decoded stream yields up to its first end, read `bufferSize`
// bytes at a time.
std::string decodedUpToTheEnd(TokenReader::Fill fill, std::size_t bufferSize) {
  std::vector<unsigned char> buffer(bufferSize);
  std::string decoded;
  for (;;) {
    const std::size_t got = fill(buffer, {});
    // The bytes appended below are taken from the buffer by this count, so it must not exceed the
    // buffer.
    EXPECT_LE(got, buffer.size());
    if (got == 0) {
      return decoded;
    }
    decoded.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
}

// UTF-16 text from code units, in either byte order.
std::string utf16(std::u16string_view units, bool bigEndian = false) {
  std::string bytes;
  for (const char16_t unit : units) {
    // Units are written as they are, with no check of surrogate pairs, which lets the cases build
    // lone halves. U+65E5 becomes E5 65, or 65 E5 in big-endian order.
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// UTF-32 text from code points, in either byte order.
std::string utf32(std::u32string_view codes, bool bigEndian = false) {
  std::string bytes;
  for (const char32_t code : codes) {
    for (int i = 0; i < 4; ++i) {
      // Little-endian order shifts by 0, 8, 16, 24 and big-endian by 24, 16, 8, 0: U+1F3B5 becomes
      // B5 F3 01 00 or 00 01 F3 B5.
      const int shift = 8 * (bigEndian ? 3 - i : i);
      bytes += static_cast<char>((code >> shift) & 0xFF);
    }
  }
  return bytes;
}

// U+FFFD in UTF-8, expected for each unit that is no text.
const std::string kReplacement = "\xEF\xBF\xBD";

struct DecodingCase {
  const char* what;
  // A std::string rather than a C string, as many inputs hold zero bytes; the literals with such
  // bytes carry the s suffix so that they are not cut at the first one.
  std::string input;
  std::string decoded;
};

TEST(DecodingByteOrderMark, HandsOnTheTextAfterAMarkAsUtf8AndAllElseUnchanged) {
  // FF FE also begins the UTF-32LE mark FF FE 00 00, so the choice waits for the two bytes that
  // follow. A single zero after FF FE is half a unit and becomes a replacement, while 00 31 is the
  // UTF-16 unit U+3100, in UTF-8 E3 84 80. A first half followed by an odd byte gives two
  // replacements, one for each.
  const DecodingCase cases[] = {
      {"no input", "", ""},
      {"no mark", "1f\n", "1f\n"},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "1f\r\n2b\r\n",
       "1f\r\n2b\r\n"},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", ""},
      {"only the first UTF-8 mark",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "1",
       "\xEF\xBB\xBF"
       "1"},
      {"UTF-16LE", utf16(u"\uFEFF1f\r\n2b\r\n"), "1f\r\n2b\r\n"},
      {"UTF-16BE", utf16(u"\uFEFF1f\r\n2b\r\n", true), "1f\r\n2b\r\n"},
      {"UTF-16LE mark alone", "\xFF\xFE", ""},
      {"UTF-16BE mark alone", "\xFE\xFF", ""},
      {"UTF-16 beyond ASCII", utf16(u"\uFEFF\u00e9 \u65e5 \u20ac\0"s),
       "\xC3\xA9 \xE6\x97\xA5 \xE2\x82\xAC\0"s},
      {"UTF-16LE surrogate pair", utf16(u"\uFEFF\U0001F3B5"), "\xF0\x9F\x8E\xB5"},
      {"UTF-16BE surrogate pair", utf16(u"\uFEFF\U0001F3B5", true), "\xF0\x9F\x8E\xB5"},
      {"UTF-16 mark after the mark is data",
       utf16(u"\uFEFF\uFEFF"
             "7"),
       "\xEF\xBB\xBF"
       "7"},
      {"UTF-32LE", utf32(U"\uFEFF1f\r\n2b\r\n"), "1f\r\n2b\r\n"},
      {"UTF-32BE", utf32(U"\uFEFF1f\r\n2b\r\n", true), "1f\r\n2b\r\n"},
      {"UTF-32LE mark alone", "\xFF\xFE\0\0"s, ""},
      {"UTF-32BE mark alone", "\0\0\xFE\xFF"s, ""},
      {"UTF-32 beyond the BMP", utf32(U"\uFEFF\U0001F3B5\u00e9"), "\xF0\x9F\x8E\xB5\xC3\xA9"},
      // UTF-16 LE whose first character is U+0000 cannot be told from UTF-32.
      {"UTF-16LE starting with U+0000", utf16(u"\uFEFF\0"s) + utf32(U"1"), "1"},
      {"UTF-16LE mark, then one zero byte", "\xFF\xFE\0"s, kReplacement},
      {"UTF-16LE mark, then a zero and a digit",
       "\xFF\xFE\0"
       "1"s,
       "\xE3\x84\x80"},
      {"UTF-32 unit beyond U+10FFFF", utf32(U"\uFEFF") + utf32(U"a") + "\0\0\x11\0"s,
       "a" + kReplacement},
      {"UTF-32 surrogate half", utf32(U"\uFEFF") + "\0\xD8\0\0"s + utf32(U"b"), kReplacement + "b"},
      {"UTF-32 incomplete last unit", utf32(U"\uFEFF7") + "\x38\0"s, "7" + kReplacement},
      {"00 00 FE then no FF is data",
       "\0\0\xFE"
       "1"s,
       "\0\0\xFE"
       "1"s},
      {"00 00 alone is data", "\0\0"s, "\0\0"s},
      // Halves without their partner, and an odd last byte, are no text.
      {"first half, then a character", utf16(u"\uFEFF") + utf16(u"\xD83Dz"), kReplacement + "z"},
      {"second half alone", utf16(u"\uFEFF") + utf16(u"\xDE00z"), kReplacement + "z"},
      {"first half twice", utf16(u"\uFEFF") + utf16(u"\xD83D\xD83D\xDE00"),
       kReplacement + "\xF0\x9F\x98\x80"},
      {"first half at the end",
       utf16(u"\uFEFF"
             "a") +
           utf16(u"\xD83D"),
       "a" + kReplacement},
      {"odd last byte",
       utf16(u"\uFEFF"
             "1") +
           "f",
       "1" + kReplacement},
      {"first half, then an odd last byte", utf16(u"\uFEFF") + utf16(u"\xD83D") + "x",
       kReplacement + kReplacement},
      // The start of a mark that the input does not complete is data.
      {"EF BB alone", "\xEF\xBB", "\xEF\xBB"},
      {"EF alone", "\xEF", "\xEF"},
      {"FF alone", "\xFF", "\xFF"},
      {"FE alone", "\xFE", "\xFE"},
      {"EF BB then no BF",
       "\xEF\xBB"
       "1f",
       "\xEF\xBB"
       "1f"},
      {"FF FF",
       "\xFF\xFF"
       "1",
       "\xFF\xFF"
       "1"},
      // A mark that does not start the input is data.
      {"UTF-8 mark later", "1\xEF\xBB\xBF", "1\xEF\xBB\xBF"},
      {"UTF-16LE mark later",
       " \xFF\xFE"
       "1",
       " \xFF\xFE"
       "1"},
      {"UTF-16BE mark later", "\n\xFE\xFF", "\n\xFE\xFF"},
  };
  // Reads of one byte split every mark, code unit and surrogate pair.
  for (const std::size_t chunk : {1, 2, 3, 5, 4096}) {
    // A buffer of one byte is shorter than most decoded characters beyond ASCII, so the filter has
    // to keep the rest of a character for the next calls.
    for (const std::size_t bufferSize : {1, 2, 3, 4096}) {
      for (const DecodingCase& c : cases) {
        EXPECT_EQ(
            decodedUpToTheEnd(decodingByteOrderMark(fillFromString(c.input, chunk)), bufferSize),
            c.decoded)
            << c.what << ", reads of " << chunk << ", buffer of " << bufferSize;
      }
    }
  }
}

// A stream that hands out one chunk per read, an empty chunk being an end of
// input, as a terminal hands out lines and end-of-file keys.
TokenReader::Fill fillFromChunks(std::vector<std::string> chunks, std::size_t& reads) {
  // The count of reads lives with the caller and is also the index of the next chunk, so that
  // variable must outlive the stream.
  return [chunks = std::move(chunks), &reads](std::span<unsigned char> buffer,
                                              std::string_view /*pendingToken*/) -> std::size_t {
    // Past the last chunk each read is an end of input and still counts.
    if (reads >= chunks.size()) {
      ++reads;
      return 0;
    }
    const std::string& chunk = chunks[reads++];
    // A chunk is handed out whole, so the buffer must be at least as long as the chunk.
    std::copy(chunk.begin(), chunk.end(), buffer.begin());
    return chunk.size();
  };
}

std::vector<std::optional<TokenStart>> tokens(TokenReader& reader, std::size_t count) {
  std::vector<std::optional<TokenStart>> read;
  // Reads on after an end of input, which shows as an empty optional, because the streams here go
  // on after their ends.
  for (std::size_t i = 0; i < count; ++i) {
    read.push_back(reader.readToken());
  }
  return read;
}

TEST(DecodingByteOrderMark, PassesOnEachEndOfInputAfterTheBytesBeforeIt) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::vector<std::optional<TokenStart>> tokens;
  };
  const std::optional<TokenStart> end;
  // An end before any byte leaves the start of the input open, so the mark after it is still
  // removed. After EF BB the end settles that there is no mark: the two bytes become a token, and
  // the later BF begins the next one. Once UTF-16 is recognised it stays in force over an end, so
  // 34 00 after it is still the digit 4. A token of one byte has 0 as its second byte.
  const Case cases[] = {
      {"an end before any byte leaves the mark to the first bytes",
       {"",
        "\xEF\xBB\xBF"
        "1f\n"},
       {end, TokenStart{'1', 'f'}, end}},
      {"an end inside a possible mark makes it data",
       {"\xEF\xBB", "",
        "\xBF"
        "2\n"},
       {TokenStart{0xEF, 0xBB}, TokenStart{0xBF, '2'}, end}},
      {"an end inside UTF-16",
       {"\xFF\xFE"
        "3\0"s,
        "", "4\0\n\0"s},
       {TokenStart{'3', 0}, TokenStart{'4', 0}, end}},
  };
  for (const Case& c : cases) {
    std::size_t reads = 0;
    TokenReader reader(decodingByteOrderMark(fillFromChunks(c.chunks, reads)));
    EXPECT_EQ(tokens(reader, c.tokens.size()), c.tokens) << c.what;
  }
}

TEST(DecodingByteOrderMark, ReadsNoFurtherThanTheTokenReaderAsks) {
  // What follows the first line belongs to a later prompt.
  for (const char* mark : {"", "\xEF\xBB\xBF"}) {
    // Declared before the reader, whose stream counts into it.
    std::size_t reads = 0;
    TokenReader reader(decodingByteOrderMark(fillFromChunks({mark + "1A 2B\n"s, "3C\n"}, reads)));
    EXPECT_EQ(tokens(reader, 2),
              (std::vector<std::optional<TokenStart>>{TokenStart{'1', 'A'}, TokenStart{'2', 'B'}}));
    // Both tokens are in the first chunk. A filter that read ahead, for a mark or to fill its
    // buffer, would make this 2 and would leave a user at a terminal waiting for a line nobody
    // asked for.
    EXPECT_EQ(reads, 1U) << "mark \"" << mark << '"';
  }
}

// The end mark that `copy a+b` appends ends the input for good, wherever it
// falls: nothing after it is ever read.
TEST(EndingAtEndOfFileCharacter, NothingFromTheFirstCtrlZOnIsRead) {
  struct Case {
    const char* what;
    std::string input;
    std::string read;
  };
  // The character ends the input even inside a token or as the very first byte, and is itself not
  // handed on.
  const Case cases[] = {
      {"no Ctrl+Z", "1f\r\n2b\r\n", "1f\r\n2b\r\n"},
      {"appended by copy a+b", "1f\r\n2b\r\n\x1a", "1f\r\n2b\r\n"},
      {"text after it",
       "1f\r\n\x1a"
       "2b\r\n\x1a"
       "3c",
       "1f\r\n"},
      {"within a token",
       "1\x1a"
       "f",
       "1"},
      {"first",
       "\x1a"
       "1f",
       ""},
  };
  for (const std::size_t chunk : {1, 3, 4096}) {
    for (const std::size_t bufferSize : {1, 4096}) {
      for (const Case& c : cases) {
        // The fill has a name and is passed by reference, so that the one asked again below is the
        // very one drained here.
        TokenReader::Fill fill = endingAtEndOfFileCharacter(fillFromString(c.input, chunk));
        EXPECT_EQ(decodedUpToTheEnd(std::ref(fill), bufferSize), c.read)
            << c.what << ", reads of " << chunk << ", buffer of " << bufferSize;
        std::vector<unsigned char> buffer(bufferSize);
        // With reads of 4096 the text after the mark has already been fetched; with reads of 1 it
        // is still in the source. In both cases a further call must report the end again.
        EXPECT_EQ(fill(buffer, {}), 0U) << c.what << ": read after the end";
      }
    }
  }
}

}  // namespace
}  // namespace cuepick
