// The menu and the patch step over arbitrary key and standard-input scripts,
// against the scripted console and an in-memory ROM image. Checked at every
// write: it follows a slot letter and a token of the same patch step, it is
// the only write of that step, and it goes to that slot's offset with the
// byte the token decodes to. Checked at the end: the image holds exactly
// those writes, and the menu returned (the script ran out or Z was pressed).
// Which offset a letter stands for and which byte a token gives are taken
// from the tests' own tables, not from the program's.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hex_entry_table.hpp"
#include "menu.hpp"
#include "scripted_console.hpp"
#include "slot_offsets.hpp"

namespace {

using cuepick::Key;
using cuepick::TokenStart;
using cuepick::testing::MemoryRomImage;
using cuepick::testing::ScriptedConsole;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

struct SlotOffset {
  char letter;
  std::uint32_t offset;
};
constexpr SlotOffset kSlotOffsets[] = {
    {'A', cuepick::slot_offsets::kSlotA}, {'B', cuepick::slot_offsets::kSlotB},
    {'C', cuepick::slot_offsets::kSlotC}, {'D', cuepick::slot_offsets::kSlotD},
    {'E', cuepick::slot_offsets::kSlotE},
};

// The offset a menu key patches: its letter in either case.
std::optional<std::uint32_t> slotOffsetOf(Key key) {
  if (key.kind != Key::Kind::Byte) {
    return std::nullopt;
  }
  for (const SlotOffset& slot : kSlotOffsets) {
    if (key.byte == static_cast<unsigned char>(slot.letter) ||
        key.byte == static_cast<unsigned char>(slot.letter - 'A' + 'a')) {
      return slot.offset;
    }
  }
  return std::nullopt;
}

std::uint8_t musicByteOf(TokenStart token) {
  return cuepick::testing::hexEntryTable()[std::size_t{token.first} * 256 + token.second];
}

// Where the current patch step is, as seen through the console.
struct StepState {
  std::optional<std::uint32_t> slot;  // the offset of the step under way
  std::optional<TokenStart> token;    // the token it read, if any
  bool written = false;
  std::size_t keyReads = 0;
  std::size_t tokens = 0;  // patch steps that read a token
};

class CheckingConsole final : public cuepick::Console {
 public:
  CheckingConsole(ScriptedConsole& inner, StepState& state) : inner_(inner), state_(state) {}

  void write(std::string_view text) override { inner_.write(text); }
  void writeError(std::string_view text) override { inner_.writeError(text); }
  void clearScreen() override { inner_.clearScreen(); }
  Key readKey() override {
    ++state_.keyReads;
    const Key key = inner_.readKey();
    state_.slot = slotOffsetOf(key);
    state_.token.reset();
    state_.written = false;
    return key;
  }
  std::optional<TokenStart> readToken() override {
    require(state_.slot && !state_.token);  // one token per step
    state_.token = inner_.readToken();
    if (state_.token) {
      ++state_.tokens;
    }
    return state_.token;
  }

 private:
  ScriptedConsole& inner_;
  StepState& state_;
};

class CheckingRom final : public cuepick::RomImage {
 public:
  CheckingRom(MemoryRomImage& inner, StepState& state) : inner_(inner), state_(state) {}

  std::error_code writeByte(std::uint32_t offset, std::uint8_t value) override {
    require(state_.slot && state_.token && !state_.written);
    require(offset == *state_.slot);
    require(value == musicByteOf(*state_.token));
    state_.written = true;
    return inner_.writeByte(offset, value);
  }

 private:
  MemoryRomImage& inner_;
  StepState& state_;
};

Key someKey(FuzzedDataProvider& in) {
  static constexpr char kMenuKeys[] = "AaBbCcDdEeZz";
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return Key::ofByte(in.ConsumeIntegral<unsigned char>());
    case 1:
      return Key::other();
    default:
      return Key::ofByte(static_cast<unsigned char>(
          kMenuKeys[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kMenuKeys - 2)]));
  }
}

std::string someInput(FuzzedDataProvider& in) {
  static constexpr char kTyped[] = "0123456789abcdefABCDEFgz \t\n\r\v\f";
  std::string input;
  const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 256);
  while (input.size() < length && in.remaining_bytes() > 0) {
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
      input += static_cast<char>(in.ConsumeIntegral<unsigned char>());
    } else {
      input += kTyped[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kTyped - 2)];
    }
  }
  return input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // An image longer than every offset, or one that has to grow.
  static constexpr std::size_t kSizes[] = {0x80000, 0, 62714, 318923};
  MemoryRomImage memory(kSizes[in.ConsumeIntegralInRange<std::size_t>(0, 3)]);
  memory.failWrites = in.ConsumeIntegralInRange(0, 15) == 0;
  const std::size_t sizeBefore = memory.bytes.size();
  const std::uint8_t fill = memory.bytes.empty() ? 0 : memory.bytes.front();

  std::vector<Key> keys;
  const auto keyCount = in.ConsumeIntegralInRange<std::size_t>(0, 64);
  while (keys.size() < keyCount && in.remaining_bytes() > 0) {
    keys.push_back(someKey(in));
  }
  std::string input = someInput(in);

  ScriptedConsole scripted(keys, std::move(input));
  StepState state;
  CheckingConsole console(scripted, state);
  CheckingRom rom(memory, state);

  const int status = cuepick::runMenu(console, rom);

  // It returned: after Z and one more key with 0, or with 1 once the keys
  // ran out (the key source failed), having read each key once.
  std::size_t quitAt = keys.size();
  for (std::size_t i = 0; i < keys.size() && quitAt == keys.size(); ++i) {
    if (keys[i].kind == Key::Kind::Byte && (keys[i].byte == 'Z' || keys[i].byte == 'z')) {
      quitAt = i;
    }
  }
  const bool quit = quitAt < keys.size();
  require(status == (quit ? 0 : 1));
  require(state.keyReads == (quit ? quitAt + 2 : keys.size() + 1));
  // Every token read in a patch step was written, nothing else.
  require(memory.writes.size() == state.tokens);

  // Each slot byte holds the last value written to it; the size changed
  // only to take a byte past the old end.
  for (const SlotOffset& slot : kSlotOffsets) {
    std::optional<std::uint8_t> last;
    for (const MemoryRomImage::Write& write : memory.writes) {
      if (write.offset == slot.offset && !memory.failWrites) {
        last = write.value;
      }
    }
    if (last) {
      require(memory.bytes.at(slot.offset) == *last);
    } else if (slot.offset < sizeBefore) {
      require(memory.bytes[slot.offset] == fill);
    }
  }
  std::size_t grownTo = sizeBefore;
  for (const MemoryRomImage::Write& write : memory.writes) {
    if (!memory.failWrites && write.offset >= grownTo) {
      grownTo = std::size_t{write.offset} + 1;
    }
  }
  require(memory.bytes.size() == grownTo);
  return 0;
}
