// The line editor's work a key, counted in allocations: once a line has
// been drawn, editing it again reuses the room it took.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/counted_allocations.hpp"
#include "console/line_editor.hpp"

namespace cuepick {
namespace {

using Kind = TypedKey::Kind;

std::vector<TypedKey> repeatedKey(const TypedKey& key, int times) {
  return std::vector<TypedKey>(static_cast<std::size_t>(times), key);
}

std::vector<TypedKey> textKeys(std::string_view text) {
  std::vector<TypedKey> keys;
  for (const char c : text) {
    keys.push_back(TypedKey::ofText(std::string(1, c)));
  }
  return keys;
}

std::vector<TypedKey> joined(std::initializer_list<std::vector<TypedKey>> parts) {
  std::vector<TypedKey> keys;
  for (const std::vector<TypedKey>& part : parts) {
    keys.insert(keys.end(), part.begin(), part.end());
  }
  return keys;
}

LineEditingKeys utf8Keys() {
  LineEditingKeys keys;
  keys.erase = 0x7F;
  keys.kill = 0x15;
  keys.utf8 = true;
  return keys;
}

TypedKey eraseKey() {
  return TypedKey::ofText("\x7f");
}

TypedKey killKey() {
  return TypedKey::ofText("\x15");
}

// A line of wide characters, combining marks, stand-ins and ASCII.
std::vector<TypedKey> mixedLine(int times) {
  std::vector<TypedKey> keys;
  for (int i = 0; i < times; ++i) {
    for (const char* c : {"a", "\xe4\xb8\xad", "e", "\xcc\x81", "\x01", "\xc2\xa0", "7"}) {
      keys.push_back(TypedKey::ofText(c));
    }
  }
  return keys;
}

struct AllocationCase {
  const char* name;
  std::vector<TypedKey> before;  // the line drawn, its room taken
  std::vector<TypedKey> counted;
  // What the steps' text takes beyond a short string's room: a redraw in
  // the middle of a long line writes the rest of it in one step.
  std::size_t most;

  friend std::ostream& operator<<(std::ostream& out, const AllocationCase& c) {
    return out << c.name;
  }
};

class LineEditorAllocations : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(LineEditorAllocations, EditingADrawnLineReusesItsRoom) {
  const AllocationCase& c = GetParam();
  LineEditor editor(utf8Keys());
  editor.setWidth(20);
  DrawSteps steps;
  steps.reserve(16);
  for (const TypedKey& key : c.before) {
    steps.clear();
    editor.take(key, steps);
  }
  const std::size_t before = allocationCount();
  std::size_t drawn = 0;
  for (const TypedKey& key : c.counted) {
    steps.clear();
    editor.take(key, steps);
    drawn += steps.size();
  }
  EXPECT_LE(allocationCount() - before, c.most);
  EXPECT_GT(drawn, 0U);
}

// Each line is drawn and edited once the same way before the keys counted:
// the room a line of that length takes is found then.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditorAllocations,
    ::testing::Values(
        AllocationCase{"typing_at_the_end_again", joined({mixedLine(40), {killKey()}}),
                       mixedLine(40), 0},
        AllocationCase{"erasing_at_the_end", joined({mixedLine(40), {eraseKey()}}),
                       repeatedKey(eraseKey(), 100), 0},
        AllocationCase{"moving_the_cursor", mixedLine(40),
                       joined({{TypedKey::of(Kind::Home)},
                               repeatedKey(TypedKey::of(Kind::Right), 30),
                               {TypedKey::of(Kind::End)},
                               repeatedKey(TypedKey::of(Kind::Left), 30)}),
                       0},
        AllocationCase{
            "a_key_in_the_middle",
            joined({mixedLine(40), repeatedKey(TypedKey::of(Kind::Left), 100), textKeys("y")}),
            textKeys("x"), 1},
        AllocationCase{
            "erasing_in_the_middle",
            joined({mixedLine(40), repeatedKey(TypedKey::of(Kind::Left), 100), {eraseKey()}}),
            {eraseKey()},
            1},
        AllocationCase{"keys_past_the_longest_line",
                       joined({textKeys(std::string(4094, '1')), {eraseKey()}, textKeys("11")}),
                       joined({textKeys(std::string(500, '2')), {eraseKey()}}), 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cuepick
