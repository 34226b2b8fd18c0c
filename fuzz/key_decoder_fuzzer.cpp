// The key decoder over terminal bytes with pauses at random places.
//
// Composed input: a script built from key presses (plain bytes, CSI and SS3
// sequences, the Linux console's ESC [ [ x,
// Alt combinations, ESC ESC prefixes, UTF-8 characters, a lone Esc, Esc with
// a key typed a little later, mouse reports, paste markers that are no key,
// sequences cut short by a pause), with pauses
// inside them as a slow link makes them, each with the one key it must give;
// the decoder must give exactly those.
// Raw input: arbitrary bytes and pauses, on a UTF-8 or an 8-bit terminal;
// the decoder must end, use every byte, and give a byte key only for a byte
// that started a key press; on an 8-bit terminal only Esc waits for more.

#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.hpp"
#include "console/scripted_terminal_bytes.hpp"

namespace {

using cuepick::Key;
using cuepick::KeyDecoder;
using cuepick::ScriptedTerminalBytes;
using cuepick::TerminalBytes;

// A script holds bytes and pauses; a pause of n milliseconds is held as -n.
constexpr int pause(std::chrono::milliseconds length) {
  return -static_cast<int>(length.count());
}
constexpr auto kSameWriteGap = KeyDecoder::kSameWriteGap;
constexpr auto kSlowLinkGap = KeyDecoder::kSlowLinkGap;
// Long enough to end any key.
constexpr int kPause = pause(kSlowLinkGap);
constexpr unsigned char kEscape = 0x1B;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool isUtf8Lead(unsigned char b) {
  return b >= 0xC2 && b <= 0xF4;
}

class ScriptBuilder {
 public:
  explicit ScriptBuilder(FuzzedDataProvider& provider) : in_(provider) {}

  void build() {
    while (in_.remaining_bytes() > 0 && expected.size() < 64) {
      switch (in_.ConsumeIntegralInRange(0, 10)) {
        case 0:
          plainByte();
          break;
        case 1:
          complete([this] {
            push(kEscape);
            controlSequence();
          });
          break;
        case 2:
          complete([this] {
            push(kEscape);
            linuxConsoleKey();
          });
          break;
        case 3:
          complete([this] {
            push(kEscape);
            altKey();
          });
          break;
        case 4:
          complete([this] {
            push(kEscape);
            pushWithin(kEscape, kSameWriteGap);
            if (in_.ConsumeBool()) {
              controlSequence();
            } else {
              altKey();
            }
          });
          break;
        case 5:
          complete([this] { utf8Character(); });
          break;
        case 6:
          push(kEscape);
          script.push_back(kPause);
          expected.push_back(Key::ofByte(kEscape));
          break;
        case 7:
          escapeThenLaterKey();
          break;
        case 8:
          pasteMarker();
          break;
        case 9:
          complete([this] { mouseReport(); });
          break;
        default:
          cutShort();
          break;
      }
      // Pauses between key presses change nothing.
      for (int i = in_.ConsumeIntegralInRange(0, 2); i > 0; --i) {
        script.push_back(pause(in_.ConsumeIntegralInRange(1, 400) * std::chrono::milliseconds(1)));
      }
    }
    expected.push_back(Key::failed());
  }

  std::vector<int> script;
  std::vector<Key> expected;

 private:
  void push(int byte) { script.push_back(byte); }

  // A byte that follows the one before it by less than `gap`, as it may over
  // a slow link.
  void pushWithin(int byte, std::chrono::milliseconds gap) {
    if (in_.ConsumeBool()) {
      const auto length = in_.ConsumeIntegralInRange<int>(1, static_cast<int>(gap.count()) - 1);
      script.push_back(pause(std::chrono::milliseconds(length)));
    }
    push(byte);
  }

  // Any byte that is a key by itself: no Esc and no UTF-8 lead byte. A byte
  // that starts no UTF-8 sequence (0x9B included) is one.
  unsigned char keyByte() {
    auto b = in_.ConsumeIntegral<unsigned char>();
    if (b == kEscape || isUtf8Lead(b)) {
      b ^= 0x40;  // Esc becomes '[', a lead byte a continuation byte
    }
    return b;
  }

  void plainByte() {
    const unsigned char b = keyByte();
    push(b);
    expected.push_back(Key::ofByte(b));
  }

  // Esc already pushed: [ or O, parameters, one final byte.
  void controlSequence() {
    pushWithin(in_.ConsumeBool() ? '[' : 'O', kSlowLinkGap);
    const bool csi = script.back() == '[';
    const int parameters = in_.ConsumeIntegralInRange(0, 4);
    std::string text;
    for (int i = 0; i < parameters; ++i) {
      text += static_cast<char>(in_.ConsumeIntegralInRange(0x20, 0x3F));
      pushWithin(static_cast<unsigned char>(text.back()), kSlowLinkGap);
    }
    int final = in_.ConsumeIntegralInRange(0x40, 0x7E);
    if (parameters == 0 && final == '[') {
      final = '~';  // ESC [ [ is the Linux console's prefix, made separately
    }
    if (csi && parameters == 0 && final == 'M') {
      final = 'A';  // a mouse report, made separately
    }
    if (csi && final == '~' && (text == "200" || text == "201")) {
      final = 'A';  // a paste marker, made separately
    }
    pushWithin(final, kSlowLinkGap);
  }

  // The start or end of a paste: no key.
  void pasteMarker() {
    push(kEscape);
    pushWithin('[', kSlowLinkGap);
    for (const char c : std::string_view(in_.ConsumeBool() ? "200~" : "201~")) {
      pushWithin(c, kSlowLinkGap);
    }
  }

  // A click or release: ESC [ M and three raw bytes, or ESC [ < Pb ; Px ; Py
  // and M or m.
  void mouseReport() {
    push(kEscape);
    pushWithin('[', kSlowLinkGap);
    if (in_.ConsumeBool()) {
      pushWithin('M', kSlowLinkGap);
      for (int i = 0; i < 3; ++i) {
        pushWithin(in_.ConsumeIntegral<unsigned char>(), kSlowLinkGap);
      }
      return;
    }
    pushWithin('<', kSlowLinkGap);
    for (int field = 0; field < 3; ++field) {
      if (field > 0) {
        pushWithin(';', kSlowLinkGap);
      }
      for (int digits = in_.ConsumeIntegralInRange(1, 3); digits > 0; --digits) {
        pushWithin(in_.ConsumeIntegralInRange('0', '9'), kSlowLinkGap);
      }
    }
    pushWithin(in_.ConsumeBool() ? 'M' : 'm', kSlowLinkGap);
  }

  // ESC already pushed: [ [ and a final byte.
  void linuxConsoleKey() {
    pushWithin('[', kSlowLinkGap);
    pushWithin('[', kSlowLinkGap);
    pushWithin(in_.ConsumeIntegralInRange(0x40, 0x7E), kSlowLinkGap);
  }

  // ESC already pushed: one character, a UTF-8 one included, sent with it.
  void altKey() {
    if (in_.ConsumeBool()) {
      utf8Character(kSameWriteGap);
      return;
    }
    auto c = in_.ConsumeIntegral<unsigned char>();
    if (c == '[' || c == 'O' || c == kEscape || isUtf8Lead(c)) {
      c = 'x';
    }
    pushWithin(c, kSameWriteGap);
  }

  // The lead byte within `leadGap` of what came before it.
  void utf8Character(std::chrono::milliseconds leadGap = std::chrono::milliseconds(0)) {
    const int continuation = in_.ConsumeIntegralInRange(1, 3);
    const int leadBase = continuation == 1 ? 0xC2 : continuation == 2 ? 0xE0 : 0xF0;
    const int leadLast = continuation == 1 ? 0xDF : continuation == 2 ? 0xEF : 0xF4;
    const int lead = in_.ConsumeIntegralInRange(leadBase, leadLast);
    if (leadGap.count() > 1) {
      pushWithin(lead, leadGap);
    } else {
      push(lead);
    }
    for (int i = 0; i < continuation; ++i) {
      pushWithin(in_.ConsumeIntegralInRange(0x80, 0xBF), kSlowLinkGap);
    }
  }

  // Esc, then a key typed too late to be Alt with it: two keys.
  void escapeThenLaterKey() {
    push(kEscape);
    const auto length = in_.ConsumeIntegralInRange<int>(static_cast<int>(kSameWriteGap.count()),
                                                        static_cast<int>(kSlowLinkGap.count()) - 1);
    script.push_back(pause(std::chrono::milliseconds(length)));
    unsigned char b = keyByte();
    if (b == '[' || b == 'O') {
      b = 'c';
    }
    push(b);
    expected.push_back(Key::ofByte(kEscape));
    expected.push_back(Key::ofByte(b));
  }

  template <typename Body>
  void complete(Body body) {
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
        push(kEscape);
        linuxConsoleKey();
        break;
      case 2:
        push(kEscape);
        pushWithin(kEscape, kSameWriteGap);
        altKey();
        break;
      default:
        utf8Character();
        break;
    }
    // Cut after one of the bytes but the last.
    std::vector<std::size_t> byteEnds;
    for (std::size_t i = 0; i < script.size(); ++i) {
      if (script[i] >= 0) {
        byteEnds.push_back(i + 1);
      }
    }
    const std::size_t keptBytes = in_.ConsumeIntegralInRange<std::size_t>(1, byteEnds.size() - 1);
    const std::size_t kept = byteEnds[keptBytes - 1];
    // A single Esc with nothing after it is that byte's key.
    const auto front = static_cast<unsigned char>(script.front());
    const bool loneByte = keptBytes == 1 && front == kEscape;
    whole.insert(whole.end(), script.begin(), script.begin() + static_cast<std::ptrdiff_t>(kept));
    script.swap(whole);
    script.push_back(kPause);
    expected.push_back(loneByte ? Key::ofByte(front) : Key::other());
  }

  FuzzedDataProvider& in_;
};

void composed(FuzzedDataProvider& provider) {
  ScriptBuilder builder(provider);
  builder.build();
  ScriptedTerminalBytes bytes(builder.script, false);
  KeyDecoder decoder;
  for (const Key& expected : builder.expected) {
    require(menuKeyOf(decoder.next(bytes)) == expected);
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
      script.push_back(
          pause(provider.ConsumeIntegralInRange(1, 400) * std::chrono::milliseconds(1)));
    }
  }
  ScriptedTerminalBytes bytes(std::move(script), provider.ConsumeBool());
  KeyDecoder decoder;
  const bool utf8 = provider.ConsumeBool();
  decoder.setUtf8(utf8);

  Key previous = Key::ofByte(0);
  // Every key but the failure uses up at least one byte.
  for (std::size_t call = 0; call <= byteCount; ++call) {
    const std::size_t firstCalls = bytes.firstCalls();
    const std::size_t followingCalls = bytes.followingCalls();
    const std::size_t delivered = bytes.delivered();
    const unsigned char lastBefore = bytes.lastByte();

    const Key key = menuKeyOf(decoder.next(bytes));

    // A paste marker before the key is no key: count from the key's own
    // first byte.
    const bool readFirst = bytes.firstCalls() > firstCalls;
    const std::size_t following =
        bytes.followingCalls() - (readFirst ? bytes.followingCallsAtLastFirst() : followingCalls);
    const std::size_t newBytes =
        bytes.delivered() - (readFirst ? bytes.deliveredAtLastFirst() : delivered);
    if (!readFirst) {
      // The key starts with a byte the previous key read but did not take;
      // only a sequence or a character cut short leaves one, or an Esc that
      // a key typed later followed.
      require(call > 0 && (previous.kind == Key::Kind::Other || previous == Key::ofByte(kEscape)));
    }

    if (key.kind == Key::Kind::Failed) {
      // Only when nothing is left and nothing is kept: no byte was dropped.
      require(readFirst && newBytes == 0 && bytes.exhausted());
      return;
    }
    const unsigned char start = readFirst ? bytes.firstOfLastKey() : lastBefore;
    if (!utf8 && start != kEscape) {
      // A byte is a character, and nothing is waited for after it.
      require(following == 0U);
    }
    if (key.kind == Key::Kind::Byte) {
      // A byte key is the byte that started the key press, never one from
      // inside a sequence; an Esc only when nothing that continues it
      // followed in time. An Esc may have read the next key's byte and kept
      // it.
      require(key.byte == start);
      const std::size_t own = readFirst ? 1U : 0U;
      if (key.byte == kEscape) {
        require(following == 1U || following == 2U);
        require(newBytes == own || newBytes == own + 1U);
      } else {
        require(following == 0U);
        require(newBytes == own);
      }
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
