#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "console/scripted_terminal_bytes.hpp"
#include "console/typed_key.hpp"

namespace cuepick {
namespace {

// A script holds bytes and pauses; a pause of n milliseconds is held as -n.
constexpr int pause(int millis) {
  // A negative number cannot be mistaken for a byte, which is 0 to 255. The pause must be above 0,
  // as 0 would be the zero byte.
  return -millis;
}
// Longer than any wait of the decoder.
constexpr int kPause = pause(1000);

std::vector<int> bytesOf(std::string_view text) {
  std::vector<int> bytes;
  for (const char c : text) {
    // Without the cast a signed char would turn C3 into -61, which the script takes for a pause of
    // 61 ms.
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
    keys.push_back(menuKeyOf(decoder.next(bytes)));
  } while (keys.back().kind != Key::Kind::Failed && keys.size() < 32);
  return keys;
}

const Key kOther = Key::other();
const Key kFailed = Key::failed();
Key byte(unsigned char b) {
  return Key::ofByte(b);
}

// A script and the keys it must yield, the closing failure included.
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
  // A key that was read too short would leave its last bytes behind as keys of their own. In the
  // Linux console's F4 the second bracket does not end the sequence, so the D still belongs to it;
  // Alt with a UTF-8 character takes the Esc and both bytes.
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
  // 0xC0 starts no valid UTF-8 character, so it does not swallow the a after it. When the input
  // fails right after an Esc, the Esc is still delivered and the failure comes with the next call.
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
  // The second Esc ends the first sequence and, being kept, starts the Up that follows. A pause
  // ends a key as well: after it the tilde no longer closes the sequence and is a key itself.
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
      {"a longer pause ends the key", {0x1B, '[', pause(260), 'A'}, {kOther, byte('A'), kFailed}},
  };
  expectKeys(cases);
}

// Alt with a key comes in one write; a letter that comes later was typed
// after Esc and is a key of its own, so Esc then c opens slot C.
TEST(KeyDecoder, LetterAfterEscIsAltOnlyWhenItCameWithTheEsc) {
  // For a letter the limit after Esc lies between 40 and 60 ms, far shorter than for the bracket
  // of a sequence, which may follow after 240 ms. Two Escs 100 ms apart are two keys, and the
  // second may begin an Up; two that come together are Alt+Esc, and the c after them stands alone.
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

// A terminal left in bracketed-paste mode wraps pasted text in markers;
// the text is read as typed and the markers are no key at all.
TEST(KeyDecoder, PasteMarkersAreNoKey) {
  const Case cases[] = {
      {"pasted c1f and Enter",
       bytesOf("\x1b[200~c1f\r\x1b[201~"),
       {byte('c'), byte('1'), byte('f'), byte('\r'), kFailed}},
      {"marker split by a slow link",
       {0x1B, pause(200), '[', '2', pause(200), '0', '0', pause(200), '~', 'c'},
       {byte('c'), kFailed}},
      {"an empty paste", bytesOf("\x1b[200~\x1b[201~"), {kFailed}},
      {"other parameters are a key", bytesOf("\x1b[202~"), {kOther, kFailed}},
  };
  expectKeys(cases);
}

// A terminal left reporting the mouse sends a report per click; none of
// its bytes (the coordinates may be any letter) is a key of its own.
TEST(KeyDecoder, MouseReportIsOneOtherKey) {
  // After Esc [ M exactly three more bytes belong to the report, whatever their values, even an
  // Esc. In X10 coding a position is sent with 32 added, so column 33 arrives as 65, the letter A.
  // An SGR report runs to its closing M or m instead. After SS3 the M is a plain key, so the c
  // behind it must not be swallowed.
  const Case cases[] = {
      {"X10 press at column 33", bytesOf("\x1b[M A!"), {kOther, kFailed}},
      {"X10 press and release",
       bytesOf("\x1b[M A!\x1b[M#A!c"),
       {kOther, kOther, byte('c'), kFailed}},
      {"X10 with raw bytes past 127", {0x1B, '[', 'M', 0x20, 0xFF, 0x1B}, {kOther, kFailed}},
      {"X10 split by a slow link",
       {0x1B, pause(200), '[', pause(200), 'M', pause(200), ' ', pause(200), 'A', pause(200), '!'},
       {kOther, kFailed}},
      {"SGR press and release", bytesOf("\x1b[<0;33;5M\x1b[<0;33;5m"), {kOther, kOther, kFailed}},
      {"SGR split by a slow link",
       {0x1B, '[', '<', pause(200), '0', ';', '3', pause(200), '3', ';', '5', pause(200), 'M'},
       {kOther, kFailed}},
      {"keypad Enter (SS3 M) is no report", bytesOf("\x1bOMc"), {kOther, byte('c'), kFailed}},
  };
  expectKeys(cases);
}

// Every key the script yields at the prompt, up to and including the first
// failure.
struct Typed {
  std::vector<TypedKey> keys;
  std::size_t waitsForFollowingBytes = 0;
};

Typed typeAllOn(std::vector<int> script, bool utf8) {
  ScriptedTerminalBytes bytes(std::move(script));
  KeyDecoder decoder;
  decoder.setUtf8(utf8);
  Typed typed;
  do {
    typed.keys.push_back(decoder.next(bytes));
  } while (typed.keys.back().kind != TypedKey::Kind::Failed && typed.keys.size() < 32);
  typed.waitsForFollowingBytes = bytes.followingCalls();
  return typed;
}

std::vector<TypedKey> typeAll(std::vector<int> script) {
  return typeAllOn(std::move(script), true).keys;
}

// Text at the prompt is a whole character, which may be several bytes, or a single control byte.
TypedKey text(std::string_view t) {
  return TypedKey::ofText(std::string(t));
}
const TypedKey kLeft = TypedKey::of(TypedKey::Kind::Left);
const TypedKey kRight = TypedKey::of(TypedKey::Kind::Right);
const TypedKey kHome = TypedKey::of(TypedKey::Kind::Home);
const TypedKey kEnd = TypedKey::of(TypedKey::Kind::End);
const TypedKey kDelete = TypedKey::of(TypedKey::Kind::Delete);
const TypedKey kIgnored = TypedKey::of(TypedKey::Kind::Ignored);
// Closes each expected list, as kFailed does for next.
const TypedKey kNoMore = TypedKey::of(TypedKey::Kind::Failed);

TEST(KeyDecoder, TypedInputAtThePrompt) {
  const struct {
    const char* name;
    std::vector<int> script;
    std::vector<TypedKey> keys;
  } cases[] = {
      {"bytes, control characters included",
       bytesOf("2\x7f\x03\r"),
       {text("2"), text("\x7f"), text("\x03"), text("\r"), kNoMore}},
      {"a UTF-8 character arrives whole",
       bytesOf("1\xe4\xb8\xad\xf0\x9f\x98\x80"),
       {text("1"), text("\xe4\xb8\xad"), text("\xf0\x9f\x98\x80"), kNoMore}},
      {"a character cut short is its bytes",
       {0xC3, kPause, 'e'},
       {text("\xc3"), text("e"), kNoMore}},
      {"CSI cursor keys",
       bytesOf("\x1b[D\x1b[C\x1b[H\x1b[F"),
       {kLeft, kRight, kHome, kEnd, kNoMore}},
      {"SS3 cursor keys",
       bytesOf("\x1bOD\x1bOC\x1bOH\x1bOF"),
       {kLeft, kRight, kHome, kEnd, kNoMore}},
      {"Home, End and Delete with a tilde",
       bytesOf("\x1b[1~\x1b[7~\x1b[4~\x1b[8~\x1b[3~"),
       {kHome, kHome, kEnd, kEnd, kDelete, kNoMore}},
      {"modifiers leave the key",
       bytesOf("\x1b[1;5D\x1b[1;2C\x1b[3;5~"),
       {kLeft, kRight, kDelete, kNoMore}},
      {"other keys are ignored",
       bytesOf("\x1b[A\x1b[2~\x1b[21~\x1bOP\x1b[[A\x1b"
               "c\x1b\x1b[D\x1b[2D"),
       {kIgnored, kIgnored, kIgnored, kIgnored, kIgnored, kIgnored, kIgnored, kIgnored, kNoMore}},
      {"mouse reports are ignored",
       bytesOf("\x1b[M A!\x1b[<0;33;5M"),
       {kIgnored, kIgnored, kNoMore}},
      {"a paste is its text",
       bytesOf("\x1b[200~2e\r\x1b[201~"),
       {text("2"), text("e"), text("\r"), kNoMore}},
      {"a lone Esc is the byte", {0x1B, kPause, '1'}, {text("\x1b"), text("1"), kNoMore}},
      {"Left split by a slow link", {0x1B, pause(200), '[', pause(200), 'D'}, {kLeft, kNoMore}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typeAll(c.script), c.keys) << c.name;
  }
}

struct EncodingCase {
  const char* name;
  std::vector<int> script;
  std::vector<TypedKey> keys;
  // The decoder waits for a following byte that many times.
  std::size_t waits;
};

void expectTyped(std::span<const EncodingCase> cases, bool utf8) {
  for (const EncodingCase& c : cases) {
    const Typed typed = typeAllOn(c.script, utf8);
    EXPECT_EQ(typed.keys, c.keys) << c.name;
    EXPECT_EQ(typed.waitsForFollowingBytes, c.waits) << c.name;
  }
}

// A byte that cannot start a UTF-8 sequence is a character of its own, kept
// as typed and taken at once; 0x9B starts no control sequence, so the
// digits after it stay the entry's.
TEST(KeyDecoder, ByteThatStartsNoUtf8SequenceIsACharacterAtOnce) {
  const EncodingCase cases[] = {
      {"0x9B then 1f23",
       {0x9B, '1', 'f', '2', '3'},
       {text("\x9b"), text("1"), text("f"), text("2"), text("3"), kNoMore},
       0},
      {"0x9B then D is no Left", {0x9B, 'D'}, {text("\x9b"), text("D"), kNoMore}, 0},
      {"0x9B 200~ is no paste marker",
       bytesOf("\x9b"
               "200~"),
       {text("\x9b"), text("2"), text("0"), text("0"), text("~"), kNoMore},
       0},
      {"a stray continuation byte", {0x80, 'a'}, {text("\x80"), text("a"), kNoMore}, 0},
      {"bytes no UTF-8 sequence starts with",
       {0xC0, 0xC1, 0xF5, 0xFF},
       {text("\xc0"), text("\xc1"), text("\xf5"), text("\xff"), kNoMore},
       0},
      {"a lead byte waits for the rest", {0xC3, 0xA9}, {text("\xc3\xa9"), kNoMore}, 1},
  };
  expectTyped(cases, true);
}

// On a terminal that is not UTF-8 a byte is a character: nothing waits for
// bytes that such a terminal never sends.
TEST(KeyDecoder, OnAnEightBitTerminalEveryByteIsAKeyAtOnce) {
  const EncodingCase cases[] = {
      {"e acute in Latin-1", {0xE9, 'x'}, {text("\xe9"), text("x"), kNoMore}, 0},
      {"every lead byte",
       {0xC2, 0xDF, 0xE0, 0xEF, 0xF0, 0xF4},
       {text("\xc2"), text("\xdf"), text("\xe0"), text("\xef"), text("\xf0"), text("\xf4"),
        kNoMore},
       0},
      {"a UTF-8 sequence is two characters",
       {0xC3, 0xA9},
       {text("\xc3"), text("\xa9"), kNoMore},
       0},
      {"C1 bytes, 0x9B included",
       {0x85, 0x9B, 'D'},
       {text("\x85"), text("\x9b"), text("D"), kNoMore},
       0},
      {"Esc [ D is still Left", bytesOf("\x1b[D"), {kLeft, kNoMore}, 2},
      {"Alt with a Latin-1 letter is one key",
       {0x1B, 0xE9, 'a'},
       {kIgnored, text("a"), kNoMore},
       1},
  };
  expectTyped(cases, false);
}

}  // namespace
}  // namespace cuepick
