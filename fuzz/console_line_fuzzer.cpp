// The console's edited lines handed on into buffers of random size, against
// a plain reference that ends the input at each line that starts with Ctrl+Z.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "console/console_line.hpp"

namespace {

void require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

// Bytes worth meeting often: Ctrl+Z, blanks, a letter and a UTF-8 lead and
// continuation; any other byte now and then. A line ends with its line feed,
// as the line editor releases it.
std::string nextLine(FuzzedDataProvider& in) {
  constexpr std::array<char, 6> kNotable{0x1A, ' ', 'a', '\r', '\xE6', '\x97'};
  std::string line;
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 40);
  while (line.size() < length && in.remaining_bytes() > 0) {
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    line += pick < 224 ? kNotable[pick % kNotable.size()] : static_cast<char>(pick);
  }
  return line + '\n';
}

// The bytes up to each end of input.
std::vector<std::string> referencePieces(const std::vector<std::string>& lines) {
  std::vector<std::string> pieces(1);
  for (const std::string& line : lines) {
    if (line.front() == 0x1A) {
      pieces.emplace_back();
    } else {
      pieces.back() += line;
    }
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t bufferLimit = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::size_t bufferSeed = in.ConsumeIntegral<std::size_t>();
  std::vector<std::string> lines;
  while (in.remaining_bytes() > 0 && lines.size() < 256) {
    lines.push_back(nextLine(in));
  }

  bool consoleEnded = false;
  std::size_t next = 0;
  cuepick::TokenReader::Fill fill =
      cuepick::consoleLineFill([&lines, &next, &consoleEnded](std::string_view) -> std::string {
        consoleEnded = next == lines.size();
        return consoleEnded ? std::string() : lines[next++];
      });

  std::vector<std::string> pieces(1);
  std::vector<unsigned char> buffer(bufferLimit);
  for (std::size_t call = 0;; ++call) {
    const std::size_t bufferSize = 1 + (bufferSeed >> (call % 48)) % bufferLimit;
    const std::size_t got = fill(std::span(buffer).first(bufferSize), {});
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
  require(pieces == referencePieces(lines));
  return 0;
}
