#include "console/key_record_decoder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cuepick {

// How a press is shown when a check fails.
void PrintTo(const ConsoleKey& key, std::ostream* out) {
  *out << "{U+" << std::hex << static_cast<unsigned>(key.character) << " key 0x" << key.virtualKey
       << (key.alt ? " Alt" : "") << std::dec << "}";
}

namespace {

using R = KeyRecord;

constexpr std::uint32_t kAlt = R::kLeftAltPressed;
constexpr std::uint32_t kCtrl = R::kLeftCtrlPressed;
// Right Alt together with left Ctrl. A character typed with both held counts as plain text, alt
// false, while the same press with kAlt alone has alt true.
constexpr std::uint32_t kAltGr = R::kRightAltPressed | R::kLeftCtrlPressed;
constexpr std::uint16_t kPacket = 0xE7;  // what a pasted character comes as
constexpr std::uint16_t kLetterC = 'C';
constexpr std::uint16_t kEscape = 0x1B;
constexpr std::uint16_t kF10 = 0x79;

// The record is filled by position, and its order differs from the parameters here: the repeat
// count is second in the record but last in the call. A change to the order of KeyRecord's fields
// must be followed here and in up.
KeyRecord down(std::uint16_t key, char16_t character, std::uint32_t state = 0,
               std::uint16_t repeat = 1) {
  return {true, repeat, key, character, state};
}
KeyRecord up(std::uint16_t key, char16_t character, std::uint32_t state = 0) {
  return {false, 1, key, character, state};
}

// Alt held while the digits are typed on the numeric keypad, as the console
// reports it; the release of Alt carries the composed character.
std::vector<KeyRecord> altNumpad(std::vector<std::uint16_t> digitKeys, char16_t composed,
                                 std::uint32_t digitState = kAlt) {
  // The presses of Alt and of the digits carry character 0, so the composed character can come
  // from nowhere but the last record. The digits' state lacks kEnhancedKey, which is what sets
  // keypad keys apart from the separate cursor block when Num Lock is off.
  std::vector<KeyRecord> records{down(R::kAlt, 0, kAlt)};
  for (const std::uint16_t key : digitKeys) {
    records.push_back(down(key, 0, digitState));
    records.push_back(up(key, 0, digitState));
  }
  // State 0, because Alt is no longer held in the record of its own release.
  records.push_back(up(R::kAlt, composed));
  return records;
}

std::vector<TypedKey> decode(const std::vector<KeyRecord>& records) {
  KeyRecordDecoder decoder;
  for (const KeyRecord& record : records) {
    decoder.take(record);
  }
  std::vector<TypedKey> keys;
  while (const std::optional<TypedKey> key = decoder.next()) {
    keys.push_back(*key);
  }
  return keys;
}

// The typed keys of the presses, as the decoder hands them out.
std::vector<TypedKey> typed(const std::vector<ConsoleKey>& presses) {
  // Presses that map to the same typed key compare equal here: F10 and Alt+c both become Ignored.
  // The mapping itself is checked against literal keys in the TypedKeyOf test.
  std::vector<TypedKey> keys;
  for (const ConsoleKey& press : presses) {
    keys.push_back(typedKeyOf(press));
  }
  return keys;
}

struct DecodeCase {
  const char* what;
  std::vector<KeyRecord> records;
  std::vector<ConsoleKey> expected;
};

TEST(KeyRecordDecoder, TurnsRecordsIntoPresses) {
  const ConsoleKey c{U'c', kLetterC, false};
  // The cases send this as the halves 0xD83D and 0xDE00: 0x3D shifted left by ten is 0xF400, plus
  // 0x200 and 0x10000 gives 0x1F600.
  const ConsoleKey emoji{U'\U0001F600', kPacket, false};
  // U+FFFD replaces either half when it has no partner, since a lone surrogate is not a character
  // and has no UTF-8 form.
  const ConsoleKey lone{0xFFFD, kPacket, false};
  // A repeat count of 0 still means one press. With a count of 2 on both halves of a pair, two
  // whole characters come out, not two first halves followed by two second ones. When a first half
  // follows another, the earlier one becomes U+FFFD and the later one stays open for its partner.
  const std::vector<DecodeCase> cases = {
      {"a key pressed and released", {down(kLetterC, u'c'), up(kLetterC, u'c')}, {c}},
      {"a held key repeated three times", {down(kLetterC, u'c', 0, 3)}, {c, c, c}},
      {"a repeat count of none", {down(kLetterC, u'c', 0, 0)}, {c}},
      {"modifier and lock keys alone",
       {down(R::kShift, 0), down(R::kLeftControl, 0, kCtrl), down(R::kRightAlt, 0, kAlt),
        down(R::kCapsLock, 0), down(R::kNumLock, 0), down(R::kScrollLock, 0),
        down(R::kLeftWindows, 0), up(R::kShift, 0)},
       {}},
      {"a key without a character", {down(kF10, 0)}, {{0, kF10, false}}},
      {"Alt with a letter", {down(kLetterC, u'c', kAlt)}, {{U'c', kLetterC, true}}},
      {"AltGr typing a character", {down('Q', u'@', kAltGr)}, {{U'@', 'Q', false}}},
      {"Ctrl+C", {down(kLetterC, 3, kCtrl)}, {{3, kLetterC, false}}},
      {"a pasted emoji: both halves down, then both up",
       {down(kPacket, 0xD83D), down(kPacket, 0xDE00), up(kPacket, 0xD83D), up(kPacket, 0xDE00)},
       {emoji}},
      {"an emoji with its halves pressed and released in turn",
       {down(kPacket, 0xD83D), up(kPacket, 0xD83D), down(kPacket, 0xDE00), up(kPacket, 0xDE00)},
       {emoji}},
      {"an emoji repeated twice",
       {down(kPacket, 0xD83D, 0, 2), down(kPacket, 0xDE00, 0, 2)},
       {emoji, emoji}},
      {"a first half that another key follows",
       {down(kPacket, 0xD83D), down(kLetterC, u'c')},
       {lone, c}},
      {"a first half that another first half follows",
       {down(kPacket, 0xD83D), down(kPacket, 0xD83D), down(kPacket, 0xDE00)},
       {lone, emoji}},
      {"a second half alone", {down(kPacket, 0xDE00)}, {lone}},
      {"Alt+numpad 0 9 9",
       altNumpad({R::kNumpad0, R::kNumpad9, R::kNumpad9}, u'c'),
       {{U'c', R::kAlt, false}}},
      {"Alt+numpad with Num Lock off: the digits as cursor keys",
       altNumpad({R::kInsert, R::kPageUp, R::kPageUp}, u'c'),
       {{U'c', R::kAlt, false}}},
      {"Alt pressed and released alone", {down(R::kAlt, 0, kAlt), up(R::kAlt, 0)}, {}},
      {"Alt with a cursor key of its own block",
       {down(R::kLeft, 0, kAlt | R::kEnhancedKey)},
       {{0, R::kLeft, true}}},
      {"keys typed ahead keep their order",
       {down(kLetterC, u'c', 0, 2), down(kEscape, 0x1B), down(kLetterC, u'c')},
       {c, c, {0x1B, kEscape, false}, c}},
  };
  for (const DecodeCase& testCase : cases) {
    EXPECT_EQ(decode(testCase.records), typed(testCase.expected)) << testCase.what;
  }
}

TEST(KeyRecordDecoder, HandsOutWhatIsWaitingBeforeTheNextRecord) {
  KeyRecordDecoder decoder;
  // The count of 2 leaves one c waiting after the first next, so the following take meets a
  // decoder that is not yet empty.
  decoder.take(down(kLetterC, u'c', 0, 2));
  ASSERT_EQ(decoder.next(), TypedKey::ofText("c"));
  decoder.take(down('X', u'x'));
  EXPECT_EQ(decoder.next(), TypedKey::ofText("c"));
  EXPECT_EQ(decoder.next(), TypedKey::ofText("x"));
  EXPECT_EQ(decoder.next(), std::nullopt);
}

// A step of the console's input: a record, or a wait for one that ran out.
struct InputStep {
  std::optional<KeyRecord> record;
};
const InputStep kNoRecordInTime{std::nullopt};
InputStep step(const KeyRecord& record) {
  return {record};
}

// A half is waited for only as long as the console takes to put the pair's
// records in its input: once its partner cannot come, U+FFFD is handed out
// at once, before the key typed after it (Enter would take the line with a
// character that was never shown).
TEST(KeyRecordDecoder, LoneHalfIsAPressAsSoonAsItsPartnerCannotCome) {
  const ConsoleKey one{U'1', '1', false};
  const ConsoleKey enter{U'\r', 0x0D, false};
  const ConsoleKey lone{0xFFFD, kPacket, false};
  // Both lists run in step: pressesAfter needs one inner list for each entry of steps, an empty
  // one where nothing may come out yet.
  const struct {
    const char* what;
    std::vector<InputStep> steps;
    // What is handed out after each step.
    std::vector<std::vector<ConsoleKey>> pressesAfter;
  } cases[] = {
      {"1, a first half, no record in time, Enter",
       {step(down('1', u'1')), step(down(kPacket, 0xD83D)), kNoRecordInTime,
        step(down(0x0D, u'\r'))},
       {{one}, {}, {lone}, {enter}}},
      {"a first half, its release, no record in time",
       {step(down(kPacket, 0xD83D)), step(up(kPacket, 0xD83D)), kNoRecordInTime},
       {{}, {}, {lone}}},
      {"a second half after the wait ran out is a half of its own",
       {step(down(kPacket, 0xD83D)), kNoRecordInTime, step(down(kPacket, 0xDE00))},
       {{}, {lone}, {lone}}},
      {"a second half alone, at once", {step(down(kPacket, 0xDE00))}, {{lone}}},
      {"a wait that runs out with no half waiting",
       {kNoRecordInTime, step(down('1', u'1'))},
       {{}, {one}}},
  };
  for (const auto& c : cases) {
    // A new decoder for each case, so that a half left waiting cannot pair with the next case's
    // records.
    KeyRecordDecoder decoder;
    std::vector<std::vector<TypedKey>> handedOut;
    for (const InputStep& s : c.steps) {
      if (s.record) {
        decoder.take(*s.record);
      } else {
        decoder.noSecondHalf();
      }
      std::vector<TypedKey> keys;
      // Emptying the decoder after each step makes the timing visible: a press handed out one step
      // late lands in the wrong inner list and the comparison fails.
      while (const std::optional<TypedKey> key = decoder.next()) {
        keys.push_back(*key);
      }
      handedOut.push_back(keys);
    }
    std::vector<std::vector<TypedKey>> expected;
    for (const std::vector<ConsoleKey>& presses : c.pressesAfter) {
      expected.push_back(typed(presses));
    }
    EXPECT_EQ(handedOut, expected) << c.what;
  }
}

struct MenuCase {
  const char* what;
  ConsoleKey key;
  Key expected;
};

TEST(MenuKeyOf, OnlyAOneByteCharacterWithoutAltIsAMenuByte) {
  // What counts is the length of the UTF-8 text, not the size of the code point: U+00FF fits in
  // one byte as a number but is the two bytes C3 BF as text, so it is no menu byte.
  const std::vector<MenuCase> cases = {
      {"a letter", {U'c', kLetterC, false}, Key::ofByte('c')},
      {"Ctrl+C", {3, kLetterC, false}, Key::ofByte(3)},
      {"Esc", {0x1B, kEscape, false}, Key::ofByte(0x1B)},
      {"AltGr's @", {U'@', 'Q', false}, Key::ofByte('@')},
      {"Alt+c", {U'c', kLetterC, true}, Key::other()},
      {"F10", {0, kF10, false}, Key::other()},
      {"Latin small y with diaeresis", {0xFF, 0, false}, Key::other()},
      {"an emoji", {U'\U0001F600', kPacket, false}, Key::other()},
  };
  for (const MenuCase& testCase : cases) {
    EXPECT_EQ(menuKeyOf(typedKeyOf(testCase.key)), testCase.expected) << testCase.what;
  }
}

struct TypedCase {
  const char* what;
  ConsoleKey key;
  TypedKey expected;
};

TEST(TypedKeyOf, CharactersAreTextAndTheCursorKeysEdit) {
  using Kind = TypedKey::Kind;
  // A cursor key is known by its key code and comes with character 0; a press with a character
  // becomes that character in UTF-8, control characters included. U+00E9 gives C3 A9: its top
  // bits, 3, go into the lead byte and its low six, 0x29, into the second. Alt turns both sorts
  // into Ignored.
  const std::vector<TypedCase> cases = {
      {"a letter", {U'c', kLetterC, false}, TypedKey::ofText("c")},
      {"Backspace", {0x08, 0x08, false}, TypedKey::ofText("\b")},
      {"Ctrl+C", {3, kLetterC, false}, TypedKey::ofText("\x03")},
      {"Ctrl+Z", {0x1A, 'Z', false}, TypedKey::ofText("\x1a")},
      {"Esc", {0x1B, kEscape, false}, TypedKey::ofText("\x1b")},
      {"U+00E9", {0xE9, 0, false}, TypedKey::ofText("\xC3\xA9")},
      {"an emoji, whole", {U'\U0001F600', kPacket, false}, TypedKey::ofText("\xF0\x9F\x98\x80")},
      {"Left", {0, R::kLeft, false}, TypedKey::of(Kind::Left)},
      {"Right", {0, R::kRight, false}, TypedKey::of(Kind::Right)},
      {"Home", {0, R::kHome, false}, TypedKey::of(Kind::Home)},
      {"End", {0, R::kEnd, false}, TypedKey::of(Kind::End)},
      {"Delete", {0, R::kDelete, false}, TypedKey::of(Kind::Delete)},
      {"Up", {0, R::kUp, false}, TypedKey::of(Kind::Ignored)},
      {"F10", {0, kF10, false}, TypedKey::of(Kind::Ignored)},
      {"Alt+c", {U'c', kLetterC, true}, TypedKey::of(Kind::Ignored)},
      {"Alt+Left", {0, R::kLeft, true}, TypedKey::of(Kind::Ignored)},
  };
  for (const TypedCase& testCase : cases) {
    EXPECT_EQ(typedKeyOf(testCase.key), testCase.expected) << testCase.what;
  }
}

}  // namespace
}  // namespace cuepick
