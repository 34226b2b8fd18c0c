// Arbitrary standard input through the patch step, step after step until the
// input ends: the tokens it reads and the bytes they decode to, against a
// plain reading of the rules. A token is a run of bytes other than white
// space (9 to 13 and 32); its first two bytes make the byte, the first the
// high digit and the second (0 when there is none) the low one, a hex digit
// of either case counting as its value and any other byte as its own code,
// the sum kept to eight bits. Each step writes its byte at the same offset.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "patch_step.hpp"
#include "scripted_console.hpp"

namespace {

bool isWhiteSpace(unsigned char byte) {
  return byte == 32 || (byte >= 9 && byte <= 13);
}

unsigned digitOf(unsigned char byte) {
  if (byte >= '0' && byte <= '9') {
    return byte - '0';
  }
  if (byte >= 'a' && byte <= 'f') {
    return byte - 'a' + 10;
  }
  if (byte >= 'A' && byte <= 'F') {
    return byte - 'A' + 10;
  }
  return byte;
}

std::vector<std::uint8_t> expectedBytes(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
  for (;;) {
    while (at < size && isWhiteSpace(data[at])) {
      ++at;
    }
    if (at == size) {
      return bytes;
    }
    const std::size_t start = at;
    while (at < size && !isWhiteSpace(data[at])) {
      ++at;
    }
    const unsigned char second = at - start > 1 ? data[start + 1] : 0;
    bytes.push_back(static_cast<std::uint8_t>((digitOf(data[start]) * 16 + digitOf(second)) % 256));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint32_t kOffset = 5;
  cuepick::testing::ScriptedConsole console({}, std::string(data, data + size));
  cuepick::testing::MemoryRomImage rom(16);

  const std::vector<std::uint8_t> expected = expectedBytes(data, size);
  // One step more than there are tokens: the last finds the input at its end.
  for (std::size_t step = 0; step <= expected.size(); ++step) {
    cuepick::patchSlot(console, rom, kOffset);
  }
  if (rom.writes.size() != expected.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (rom.writes[i].offset != kOffset || rom.writes[i].value != expected[i]) {
      std::abort();
    }
  }
  return 0;
}
