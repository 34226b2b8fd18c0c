// The UTF-16 console line over arbitrary unit streams, read from the console
// in chunks of random size and handed on into buffers of random size,
// against a plain reference that converts the whole stream in one pass and
// ends the input at each Ctrl+Z that starts a line.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "console/console_line.hpp"
#include "console/input_decoding.hpp"

namespace {

void require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// Units worth meeting often: line ends, Ctrl+Z, blanks and both halves of a
// surrogate pair; any other unit now and then.
char16_t nextUnit(FuzzedDataProvider& in) {
  constexpr std::array<char16_t, 8> kNotable{u'\n', u'\r', 0x1A, u' ', u'a', 0xE9, 0xD83C, 0xDFB5};
  const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
  if (pick < 224) {
    return kNotable[pick % kNotable.size()];
  }
  return in.ConsumeIntegral<char16_t>();
}

// The bytes up to each end of input.
std::vector<std::string> referencePieces(const std::u16string& units) {
  std::vector<std::string> pieces(1);
  cuepick::Utf16ToUtf8 utf8;
  std::vector<unsigned char> bytes;
  bool atLineStart = true;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (atLineStart && units[i] == 0x1A) {
      pieces.emplace_back();
      while (i < units.size() && units[i] != u'\n') {
        ++i;
      }
      continue;  // the line feed, if any, is dropped with its line
    }
    bytes.clear();
    utf8.put(units[i], bytes);
    pieces.back().append(bytes.begin(), bytes.end());
    atLineStart = units[i] == u'\n';
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t readChunk = in.ConsumeIntegralInRange<std::size_t>(1, 2048);
  const std::size_t bufferLimit = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::size_t bufferSeed = in.ConsumeIntegral<std::size_t>();
  std::u16string units;
  while (in.remaining_bytes() > 0 && units.size() < 4096) {
    units.push_back(nextUnit(in));
  }

  bool consoleEnded = false;
  std::size_t next = 0;
  cuepick::TokenReader::Fill fill = cuepick::consoleLineFill(
      [&units, &next, &consoleEnded, readChunk](std::span<char16_t> read) -> std::size_t {
        std::size_t count = std::min({readChunk, read.size(), units.size() - next});
        for (std::size_t i = 0; i < count; ++i) {
          read[i] = units[next++];
        }
        consoleEnded = count == 0;
        return count;
      });

  std::vector<std::string> pieces(1);
  std::vector<unsigned char> buffer(bufferLimit);
  for (std::size_t call = 0;; ++call) {
    const std::size_t bufferSize = 1 + (bufferSeed >> (call % 48)) % bufferLimit;
    const std::size_t got = fill(std::span(buffer).first(bufferSize));
    require(got <= bufferSize);
    if (got == 0) {
      if (consoleEnded) {
        break;
      }
      pieces.emplace_back();
      continue;
    }
    pieces.back().append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  require(pieces == referencePieces(units));
  return 0;
}
