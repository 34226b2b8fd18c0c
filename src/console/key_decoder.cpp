#include "key_decoder.hpp"

#include <algorithm>
#include <string_view>

#include "utf8.hpp"

namespace cuepick {
namespace {

using utf8::continuationCount;
using utf8::isContinuation;

constexpr unsigned char kEscape = 0x1B;
// The raw bytes after Esc [ M in a mouse report: button, column, row.
constexpr int kMouseReportBytes = 3;
// Longer parameters belong to no key this program tells apart.
constexpr std::size_t kLongestParameters = 16;

constexpr bool isParameterOrIntermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x3F;
}
constexpr bool isFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
constexpr bool startsControlSequence(unsigned char afterEscape) {
  return afterEscape == '[' || afterEscape == 'O';
}
constexpr bool isDigits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The editing key a control sequence stands for. A modifier (the second
// parameter, as in Ctrl+Left: Esc [ 1 ; 5 D) leaves the key what it is.
TypedKey::Kind editingKey(char introducer, std::string_view parameters, char final) {
  using Kind = TypedKey::Kind;
  std::string_view key = parameters;
  std::string_view modifier;
  if (const std::size_t separator = parameters.find(';'); separator != std::string_view::npos) {
    key = parameters.substr(0, separator);
    modifier = parameters.substr(separator + 1);
  }
  if (!isDigits(key) || !isDigits(modifier)) {
    return Kind::Ignored;
  }
  if (final == '~') {
    if (introducer != '[') {
      return Kind::Ignored;
    }
    if (key == "1" || key == "7") {
      return Kind::Home;
    }
    if (key == "4" || key == "8") {
      return Kind::End;
    }
    return key == "3" ? Kind::Delete : Kind::Ignored;
  }
  if (!(key.empty() || key == "1") || (introducer == 'O' && !parameters.empty())) {
    return Kind::Ignored;
  }
  switch (final) {
    case 'D':
      return Kind::Left;
    case 'C':
      return Kind::Right;
    case 'H':
      return Kind::Home;
    case 'F':
      return Kind::End;
    default:
      return Kind::Ignored;
  }
}

}  // namespace

TypedKey KeyDecoder::next(TerminalBytes& bytes) {
  Press press = read(bytes);
  switch (press.kind) {
    case Press::Kind::Byte:
    case Press::Kind::Character:
      return TypedKey::ofText(std::move(press.text));
    case Press::Kind::Sequence:
      return TypedKey::of(editingKey(press.introducer, press.parameters, press.final));
    case Press::Kind::Failed:
      return TypedKey::of(TypedKey::Kind::Failed);
    default:
      return TypedKey::of(TypedKey::Kind::Ignored);
  }
}

KeyDecoder::Press KeyDecoder::read(TerminalBytes& bytes) {
  for (;;) {
    Result first{TerminalBytes::Status::Byte, 0};
    if (pending_) {
      first.byte = *pending_;
      pending_.reset();
    } else {
      first = bytes.firstByte();
      if (first.status != TerminalBytes::Status::Byte) {
        return {};
      }
    }

    Press press;
    if (first.byte == kEscape) {
      press = escapeSequence(bytes);
    } else if (utf8_ && continuationCount(first.byte) > 0) {
      press = utf8Character(bytes, first.byte);
    } else {
      press = Press::ofText(Press::Kind::Byte, std::string(1, static_cast<char>(first.byte)));
    }
    // Pasted text is read as if typed; its markers are no key.
    if (press.kind != Press::Kind::PasteMarker) {
      return press;
    }
  }
}

// After an Esc. A byte that comes with it makes an Alt combination or starts
// a control sequence. A byte that comes later only continues a control
// sequence split by the link; any other byte is a key the person typed after
// Esc, and Esc is a key of its own.
KeyDecoder::Press KeyDecoder::escapeSequence(TerminalBytes& bytes) {
  // Some terminals send Alt+key as Esc before the key's own sequence.
  bool altPrefix = false;
  for (;;) {
    Press alone =
        altPrefix ? Press::of(Press::Kind::Other) : Press::ofText(Press::Kind::Byte, "\x1b");
    Result r = bytes.followingByte(kSameWriteGap);
    const bool cameWithEscape = r.status == TerminalBytes::Status::Byte;
    if (!cameWithEscape) {
      r = bytes.followingByte(kSlowLinkGap - kSameWriteGap);
      if (r.status != TerminalBytes::Status::Byte) {
        return alone;
      }
    }
    if (startsControlSequence(r.byte)) {
      const Press sequence =
          controlSequence(bytes, static_cast<char>(r.byte), Press::of(Press::Kind::Other));
      return altPrefix ? Press::of(Press::Kind::Other) : sequence;
    }
    if (!cameWithEscape) {
      pending_ = r.byte;
      return alone;
    }
    if (r.byte == kEscape && !altPrefix) {
      altPrefix = true;
      continue;
    }
    if (utf8_ && continuationCount(r.byte) > 0) {
      utf8Character(bytes, r.byte);
    }
    return Press::of(Press::Kind::Other);  // Alt with a character
  }
}

KeyDecoder::Press KeyDecoder::controlSequence(TerminalBytes& bytes, char introducer,
                                              Press ifNothingFollows) {
  Result r = bytes.followingByte(kSlowLinkGap);
  if (r.status != TerminalBytes::Status::Byte) {
    return ifNothingFollows;
  }
  if (introducer == '[' && r.byte == '[') {
    // The Linux console's F1 to F5: Esc [ [ A to Esc [ [ E.
    r = bytes.followingByte(kSlowLinkGap);
    if (r.status == TerminalBytes::Status::Byte && !isFinal(r.byte)) {
      pending_ = r.byte;
    }
    return Press::of(Press::Kind::Other);
  }
  if (introducer == '[' && r.byte == 'M') {
    // A mouse report: three raw bytes of any value follow.
    for (int i = 0; i < kMouseReportBytes; ++i) {
      if (bytes.followingByte(kSlowLinkGap).status != TerminalBytes::Status::Byte) {
        break;  // cut short; what arrives later is a key of its own
      }
    }
    return Press::of(Press::Kind::Other);
  }
  Press sequence = Press::of(Press::Kind::Sequence);
  sequence.introducer = introducer;
  bool overlong = false;
  while (isParameterOrIntermediate(r.byte)) {
    if (sequence.parameters.size() < kLongestParameters) {
      sequence.parameters += static_cast<char>(r.byte);
    } else {
      overlong = true;
    }
    r = bytes.followingByte(kSlowLinkGap);
    if (r.status != TerminalBytes::Status::Byte) {
      return Press::of(Press::Kind::Other);  // cut short; what arrives later is a key of its own
    }
  }
  if (!isFinal(r.byte)) {
    pending_ = r.byte;
    return Press::of(Press::Kind::Other);
  }
  if (overlong) {
    return Press::of(Press::Kind::Other);
  }
  sequence.final = static_cast<char>(r.byte);
  if (introducer == '[' && sequence.final == '~' &&
      (sequence.parameters == "200" || sequence.parameters == "201")) {
    return Press::of(Press::Kind::PasteMarker);
  }
  return sequence;
}

KeyDecoder::Press KeyDecoder::utf8Character(TerminalBytes& bytes, unsigned char lead) {
  Press character = Press::ofText(Press::Kind::Character, std::string(1, static_cast<char>(lead)));
  for (int i = continuationCount(lead); i > 0; --i) {
    const Result r = bytes.followingByte(kSlowLinkGap);
    if (r.status != TerminalBytes::Status::Byte) {
      break;
    }
    if (!isContinuation(r.byte)) {
      pending_ = r.byte;
      break;
    }
    character.text += static_cast<char>(r.byte);
  }
  return character;
}

}  // namespace cuepick
