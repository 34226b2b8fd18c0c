#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace cuepick {
namespace {

constexpr int kPause = -1;  // the terminal sends nothing for a while

// Plays back terminal bytes; a pause makes a waiting followingByte() time out.
class ScriptedBytes final : public TerminalBytes {
 public:
  explicit ScriptedBytes(std::vector<int> script) : script_(std::move(script)) {}

  Result firstByte() override {
    while (next_ < script_.size() && script_[next_] == kPause) {
      ++next_;
    }
    if (next_ == script_.size()) {
      return {Status::Failed, 0};
    }
    return {Status::Byte, static_cast<unsigned char>(script_[next_++])};
  }

  Result followingByte() override {
    if (next_ == script_.size()) {
      return {Status::Timeout, 0};
    }
    const int item = script_[next_++];
    if (item == kPause) {
      return {Status::Timeout, 0};
    }
    return {Status::Byte, static_cast<unsigned char>(item)};
  }

 private:
  std::vector<int> script_;
  std::size_t next_ = 0;
};

std::vector<int> bytesOf(std::string_view text) {
  std::vector<int> bytes;
  for (const char c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
  }
  return bytes;
}

// Every key the script yields, up to and including the first failure.
std::vector<Key> decodeAll(std::vector<int> script) {
  ScriptedBytes bytes(std::move(script));
  KeyDecoder decoder;
  std::vector<Key> keys;
  do {
    keys.push_back(decoder.next(bytes));
  } while (keys.back().kind != Key::Kind::Failed && keys.size() < 32);
  return keys;
}

const Key kOther = Key::other();
const Key kFailed = Key::failed();
Key byte(unsigned char b) {
  return Key::ofByte(b);
}

struct Case {
  const char* name;
  std::vector<int> script;
  std::vector<Key> keys;
};

void expectKeys(std::span<const Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAll(c.script), c.keys) << c.name;
  }
}

TEST(KeyDecoder, KeysThatTypeNoSingleByteAreOneOtherKey) {
  const Case cases[] = {
      {"Up", bytesOf("\x1b[A"), {kOther, kFailed}},
      {"F1 (SS3)", bytesOf("\x1bOP"), {kOther, kFailed}},
      {"F10", bytesOf("\x1b[21~"), {kOther, kFailed}},
      {"Ctrl+Up", bytesOf("\x1b[1;5A"), {kOther, kFailed}},
      {"Linux console F4", bytesOf("\x1b[[D"), {kOther, kFailed}},
      {"Alt+c",
       bytesOf("\x1b"
               "c"),
       {kOther, kFailed}},
      {"Alt+Up", bytesOf("\x1b\x1b[A"), {kOther, kFailed}},
      {"Alt+e acute", bytesOf("\x1b\xc3\xa9"), {kOther, kFailed}},
      {"e acute", bytesOf("\xc3\xa9"), {kOther, kFailed}},
      {"euro sign", bytesOf("\xe2\x82\xac"), {kOther, kFailed}},
      {"emoji", bytesOf("\xf0\x9f\x98\x80"), {kOther, kFailed}},
      {"sequences back to back", bytesOf("\x1b[B\x1b[24~c"), {kOther, kOther, byte('c'), kFailed}},
  };
  expectKeys(cases);
}

TEST(KeyDecoder, SingleBytesAndLoneEscAreByteKeys) {
  const Case cases[] = {
      {"letters typed ahead",
       bytesOf("c1f\r"),
       {byte('c'), byte('1'), byte('f'), byte('\r'), kFailed}},
      {"Ctrl+C", {3}, {byte(3), kFailed}},
      {"0xFF is a key, not a failure", {0xFF}, {byte(0xFF), kFailed}},
      {"a stray continuation byte", {0x80}, {byte(0x80), kFailed}},
      {"a byte that starts no character", {0xC0, 'a'}, {byte(0xC0), byte('a'), kFailed}},
      {"lone Esc", {0x1B, kPause, 'a'}, {byte(0x1B), byte('a'), kFailed}},
      {"Esc as the last byte", {0x1B}, {byte(0x1B), kFailed}},
  };
  expectKeys(cases);
}

TEST(KeyDecoder, ByteThatEndsASequenceEarlyIsKeptForTheNextKey) {
  const Case cases[] = {
      {"Esc inside a sequence", bytesOf("\x1b[2\x1b[A"), {kOther, kOther, kFailed}},
      {"control byte inside a sequence", bytesOf("\x1b[1\x03"), {kOther, byte(3), kFailed}},
      {"character cut short", {0xE2, 0x82, 'd'}, {kOther, byte('d'), kFailed}},
      {"character cut by a pause", {0xC3, kPause, 'e'}, {kOther, byte('e'), kFailed}},
      {"sequence cut by a pause", {0x1B, '[', '2', kPause, '~'}, {kOther, byte('~'), kFailed}},
  };
  expectKeys(cases);
}

}  // namespace
}  // namespace cuepick
