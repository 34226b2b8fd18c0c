// The key decoder over terminal bytes with pauses at random places.
//
// Composed input: a script built from key presses (plain bytes, CSI and SS3
// sequences, the Linux console's ESC [ [ x, Alt combinations, ESC ESC
// prefixes, UTF-8 characters, a lone Esc, sequences cut short by a pause),
// each with the one key it must give; the decoder must give exactly those.
// Raw input: arbitrary bytes and pauses; the decoder must end, use every
// byte, and give a byte key only for a byte that started a key press.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/key_decoder.hpp"

namespace {

using cuepick::Key;
using cuepick::KeyDecoder;
using cuepick::TerminalBytes;

constexpr int kPause = -1;
constexpr unsigned char kEscape = 0x1B;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Plays back a script; a pause makes a waiting followingByte() time out and
// is skipped by firstByte(), which waits as long as it takes.
class ScriptedBytes final : public TerminalBytes {
 public:
  ScriptedBytes(std::vector<int> script, bool failsAtEnd)
      : script_(std::move(script)), failsAtEnd_(failsAtEnd) {}

  Result firstByte() override {
    ++firstCalls_;
    while (next_ < script_.size() && script_[next_] == kPause) {
      ++next_;
    }
    if (next_ == script_.size()) {
      return {Status::Failed, 0};
    }
    const Result first = deliver();
    firstOfLastKey_ = first.byte;
    return first;
  }

  Result followingByte() override {
    ++followingCalls_;
    if (next_ == script_.size()) {
      return {failsAtEnd_ ? Status::Failed : Status::Timeout, 0};
    }
    if (script_[next_] == kPause) {
      ++next_;
      return {Status::Timeout, 0};
    }
    return deliver();
  }

  bool exhausted() const { return next_ == script_.size(); }
  std::size_t delivered() const { return delivered_; }
  std::size_t firstCalls() const { return firstCalls_; }
  std::size_t followingCalls() const { return followingCalls_; }
  unsigned char lastByte() const { return last_; }
  // The byte the last firstByte() call delivered.
  unsigned char firstOfLastKey() const { return firstOfLastKey_; }

 private:
  Result deliver() {
    last_ = static_cast<unsigned char>(script_[next_++]);
    ++delivered_;
    return {Status::Byte, last_};
  }

  std::vector<int> script_;
  bool failsAtEnd_;
  std::size_t next_ = 0;
  std::size_t delivered_ = 0;
  std::size_t firstCalls_ = 0;
  std::size_t followingCalls_ = 0;
  unsigned char last_ = 0;
  unsigned char firstOfLastKey_ = 0;
};

bool isUtf8Lead(unsigned char b) {
  return b >= 0xC2 && b <= 0xF4;
}

class ScriptBuilder {
 public:
  explicit ScriptBuilder(FuzzedDataProvider& provider) : in_(provider) {}

  void build() {
    while (in_.remaining_bytes() > 0 && expected.size() < 64) {
      switch (in_.ConsumeIntegralInRange(0, 7)) {
        case 0:
          plainByte();
          break;
        case 1:
          complete({kEscape}, [this] { controlSequence(); });
          break;
        case 2:
          complete({kEscape, '[', '['}, [this] { push(in_.ConsumeIntegralInRange(0x40, 0x7E)); });
          break;
        case 3:
          complete({kEscape}, [this] { altKey(); });
          break;
        case 4:
          complete({kEscape, kEscape}, [this] {
            if (in_.ConsumeBool()) {
              controlSequence();
            } else {
              altKey();
            }
          });
          break;
        case 5:
          complete({}, [this] { utf8Character(); });
          break;
        case 6:
          push(kEscape);
          script.push_back(kPause);
          expected.push_back(Key::ofByte(kEscape));
          break;
        default:
          cutShort();
          break;
      }
      // Pauses between key presses change nothing.
      for (int i = in_.ConsumeIntegralInRange(0, 2); i > 0; --i) {
        script.push_back(kPause);
      }
    }
    expected.push_back(Key::failed());
  }

  std::vector<int> script;
  std::vector<Key> expected;

 private:
  void push(int byte) { script.push_back(byte); }

  // Any byte that is a key by itself: no Esc and no UTF-8 lead byte.
  void plainByte() {
    auto b = in_.ConsumeIntegral<unsigned char>();
    if (b == kEscape || isUtf8Lead(b)) {
      b ^= 0x40;  // Esc becomes '[', a lead byte a continuation byte
    }
    push(b);
    expected.push_back(Key::ofByte(b));
  }

  // ESC already pushed: [ or O, parameters, one final byte.
  void controlSequence() {
    push(in_.ConsumeBool() ? '[' : 'O');
    const int parameters = in_.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < parameters; ++i) {
      push(in_.ConsumeIntegralInRange(0x20, 0x3F));
    }
    int final = in_.ConsumeIntegralInRange(0x40, 0x7E);
    if (parameters == 0 && final == '[') {
      final = '~';  // ESC [ [ is the Linux console's prefix, made separately
    }
    push(final);
  }

  // ESC already pushed: one character, a UTF-8 one included.
  void altKey() {
    if (in_.ConsumeBool()) {
      utf8Character();
      return;
    }
    auto c = in_.ConsumeIntegral<unsigned char>();
    if (c == '[' || c == 'O' || c == kEscape || isUtf8Lead(c)) {
      c = 'x';
    }
    push(c);
  }

  void utf8Character() {
    const int continuation = in_.ConsumeIntegralInRange(1, 3);
    const int leadBase = continuation == 1 ? 0xC2 : continuation == 2 ? 0xE0 : 0xF0;
    const int leadLast = continuation == 1 ? 0xDF : continuation == 2 ? 0xEF : 0xF4;
    push(in_.ConsumeIntegralInRange(leadBase, leadLast));
    for (int i = 0; i < continuation; ++i) {
      push(in_.ConsumeIntegralInRange(0x80, 0xBF));
    }
  }

  template <typename Body>
  void complete(std::vector<int> prefix, Body body) {
    script.insert(script.end(), prefix.begin(), prefix.end());
    body();
    expected.push_back(Key::other());
  }

  // A key press whose sequence stops before its end, then a pause.
  void cutShort() {
    std::vector<int> whole;
    whole.swap(script);
    switch (in_.ConsumeIntegralInRange(0, 3)) {
      case 0:
        push(kEscape);
        controlSequence();
        break;
      case 1:
        script = {kEscape, '[', '['};
        break;
      case 2:
        script = {kEscape, kEscape};
        altKey();
        break;
      default:
        utf8Character();
        break;
    }
    const std::size_t kept = in_.ConsumeIntegralInRange<std::size_t>(1, script.size() - 1);
    const bool loneEscape = kept == 1 && script.front() == kEscape;
    whole.insert(whole.end(), script.begin(), script.begin() + static_cast<std::ptrdiff_t>(kept));
    script.swap(whole);
    script.push_back(kPause);
    expected.push_back(loneEscape ? Key::ofByte(kEscape) : Key::other());
  }

  FuzzedDataProvider& in_;
};

void composed(FuzzedDataProvider& provider) {
  ScriptBuilder builder(provider);
  builder.build();
  ScriptedBytes bytes(builder.script, false);
  KeyDecoder decoder;
  for (const Key& expected : builder.expected) {
    require(decoder.next(bytes) == expected);
  }
  require(bytes.exhausted());
}

void raw(FuzzedDataProvider& provider) {
  std::vector<int> script;
  std::size_t byteCount = 0;
  while (provider.remaining_bytes() > 1) {
    script.push_back(provider.ConsumeIntegral<unsigned char>());
    ++byteCount;
    if (provider.ConsumeIntegralInRange(0, 3) == 0) {
      script.push_back(kPause);
    }
  }
  ScriptedBytes bytes(std::move(script), provider.ConsumeBool());
  KeyDecoder decoder;

  Key previous = Key::ofByte(0);
  // Every key but the failure uses up at least one byte.
  for (std::size_t call = 0; call <= byteCount; ++call) {
    const std::size_t firstCalls = bytes.firstCalls();
    const std::size_t followingCalls = bytes.followingCalls();
    const std::size_t delivered = bytes.delivered();
    const unsigned char lastBefore = bytes.lastByte();

    const Key key = decoder.next(bytes);

    const bool readFirst = bytes.firstCalls() > firstCalls;
    const std::size_t following = bytes.followingCalls() - followingCalls;
    const std::size_t newBytes = bytes.delivered() - delivered;
    if (!readFirst) {
      // The key starts with a byte the previous key read but did not take;
      // only a sequence or a character cut short leaves one.
      require(call > 0 && previous.kind == Key::Kind::Other);
    }

    if (key.kind == Key::Kind::Failed) {
      // Only when nothing is left and nothing is kept: no byte was dropped.
      require(readFirst && newBytes == 0 && bytes.exhausted());
      return;
    }
    if (key.kind == Key::Kind::Byte) {
      // A byte key is the byte that started the key press, never one from
      // inside a sequence; an Esc only when nothing followed it in time.
      const unsigned char start = readFirst ? bytes.firstOfLastKey() : lastBefore;
      require(key.byte == start);
      require(newBytes == (readFirst ? 1U : 0U));
      require(following == (key.byte == kEscape ? 1U : 0U));
    } else {
      require(newBytes + (readFirst ? 0U : 1U) >= 1);
    }
    previous = key;
  }
  std::abort();  // more keys than bytes: the decoder made keys out of nothing
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  if (provider.ConsumeBool()) {
    composed(provider);
  } else {
    raw(provider);
  }
  return 0;
}
