#pragma once

// Test doubles for the console seam: a console that plays back scripted key
// presses and standard input, and a ROM image held in memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/token_reader.hpp"
#include "rom/rom_image.hpp"

namespace cuepick::testing {

// Standard input as a string, handed out `chunk` bytes at a time.
inline TokenReader::Fill fillFromString(std::string input, std::size_t chunk = 4096) {
  return [input = std::move(input), chunk, next = std::size_t{0}](
             std::span<unsigned char> buffer,
             std::string_view /*pendingToken*/) mutable -> std::size_t {
    std::size_t stored = 0;
    while (stored < buffer.size() && stored < chunk && next < input.size()) {
      buffer[stored++] = static_cast<unsigned char>(input[next++]);
    }
    return stored;
  };
}

inline std::vector<Key> keysOf(std::string_view typed) {
  std::vector<Key> keys;
  for (const char c : typed) {
    keys.push_back(Key::ofByte(static_cast<unsigned char>(c)));
  }
  return keys;
}

// Keys come from the script; once it is used up the key source has failed
// for good. The transcript shows each clearing as "<clear>".
class ScriptedConsole final : public Console {
 public:
  ScriptedConsole(std::vector<Key> keys, std::string input)
      : keys_(std::move(keys)), input_(fillFromString(std::move(input))) {}

  void write(std::string_view text) override {
    transcript_ += text;
    screen_ += text;
  }
  void writeError(std::string_view text) override { errors_ += text; }
  void clearScreen() override {
    transcript_ += "<clear>";
    screen_.clear();
  }
  Key readKey() override {
    ++keyReads_;
    return nextKey_ < keys_.size() ? keys_[nextKey_++] : Key::failed();
  }
  std::optional<TokenStart> readToken() override { return input_.readToken(); }
  bool ownsWindow() const override { return ownWindow; }

  // What ownsWindow() answers.
  bool ownWindow = false;

  const std::string& transcript() const { return transcript_; }
  // What the screen shows: the text since the last clearing.
  const std::string& screen() const { return screen_; }
  const std::string& errors() const { return errors_; }
  std::size_t keyReads() const { return keyReads_; }
  std::size_t keysLeft() const { return keys_.size() - nextKey_; }

 private:
  std::vector<Key> keys_;
  std::size_t nextKey_ = 0;
  std::size_t keyReads_ = 0;
  TokenReader input_;
  std::string transcript_;
  std::string screen_;
  std::string errors_;
};

// A ROM image in memory that grows like a file written past its end.
class MemoryRomImage final : public RomImage {
 public:
  struct Write {
    std::uint32_t offset;
    std::uint8_t value;
    friend bool operator==(const Write&, const Write&) = default;
  };

  explicit MemoryRomImage(std::size_t size = 0x80000, std::uint8_t fill = 0xEE)
      : bytes(size, fill) {}

  std::error_code writeByte(std::uint32_t offset, std::uint8_t value) override {
    writes.push_back({offset, value});
    if (failWrites) {
      return std::make_error_code(std::errc::no_space_on_device);
    }
    if (offset >= bytes.size()) {
      bytes.resize(std::size_t{offset} + 1, 0);
    }
    bytes[offset] = value;
    return {};
  }

  std::vector<std::uint8_t> bytes;
  std::vector<Write> writes;
  bool failWrites = false;
};

}  // namespace cuepick::testing
