#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "console/scripted_terminal_bytes.hpp"

namespace cuepick {
namespace {

// A script holds bytes and pauses; a pause of n milliseconds is held as -n.
constexpr int pause(int millis) {
  return -millis;
}
// Longer than any wait of the decoder.
constexpr int kPause = pause(1000);

std::vector<int> bytesOf(std::string_view text) {
  std::vector<int> bytes;
  for (const char c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
  }
  return bytes;
}

// Every key the script yields, up to and including the first failure.
std::vector<Key> decodeAll(std::vector<int> script) {
  ScriptedTerminalBytes bytes(std::move(script));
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

// Over a slow link the bytes of one key arrive apart; its last byte must not
// become a key (the last byte of the cursor keys is a slot letter).
TEST(KeyDecoder, BytesOfOneKeyArrivingApartAreStillOneKey) {
  const Case cases[] = {
      {"Up, 100 ms between bytes", {0x1B, pause(100), '[', pause(100), 'A'}, {kOther, kFailed}},
      {"Right, 240 ms between bytes", {0x1B, pause(240), '[', pause(240), 'C'}, {kOther, kFailed}},
      {"SS3 Up", {0x1B, pause(200), 'O', pause(200), 'A'}, {kOther, kFailed}},
      {"F10, a pause inside the parameters",
       {0x1B, '[', '2', pause(240), '1', '~'},
       {kOther, kFailed}},
      {"Alt+Up, split after the prefix", {0x1B, 0x1B, pause(200), '[', 'A'}, {kOther, kFailed}},
      {"euro sign", {0xE2, pause(200), 0x82, pause(200), 0xAC}, {kOther, kFailed}},
      {"8-bit CSI then A", {0x9B, pause(100), 'A'}, {kOther, kFailed}},
      {"8-bit CSI with parameters", {0x9B, '1', ';', '5', 'D', 'b'}, {kOther, byte('b'), kFailed}},
      {"8-bit CSI alone", {0x9B, kPause, 'a'}, {byte(0x9B), byte('a'), kFailed}},
      {"a longer pause ends the key", {0x1B, '[', pause(260), 'A'}, {kOther, byte('A'), kFailed}},
  };
  expectKeys(cases);
}

// Alt with a key comes in one write; a letter that comes later was typed
// after Esc and is a key of its own, so Esc then c opens slot C.
TEST(KeyDecoder, LetterAfterEscIsAltOnlyWhenItCameWithTheEsc) {
  const Case cases[] = {
      {"Alt+c", {0x1B, pause(40), 'c'}, {kOther, kFailed}},
      {"Esc, then c 60 ms later", {0x1B, pause(60), 'c'}, {byte(0x1B), byte('c'), kFailed}},
      {"Esc, then c 240 ms later", {0x1B, pause(240), 'c'}, {byte(0x1B), byte('c'), kFailed}},
      {"Esc twice", {0x1B, pause(100), 0x1B, kPause}, {byte(0x1B), byte(0x1B), kFailed}},
      {"Esc, then Up", {0x1B, pause(100), 0x1B, '[', 'A'}, {byte(0x1B), kOther, kFailed}},
      {"Alt+Esc, then c", {0x1B, 0x1B, pause(100), 'c'}, {kOther, byte('c'), kFailed}},
  };
  expectKeys(cases);
}

}  // namespace
}  // namespace cuepick
