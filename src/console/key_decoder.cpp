#include "key_decoder.hpp"

namespace cuepick {
namespace {

constexpr unsigned char kEscape = 0x1B;
// The 8-bit form of Esc [, which starts a control sequence by itself.
constexpr unsigned char kControlSequenceIntroducer = 0x9B;

constexpr bool isParameterOrIntermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x3F;
}
constexpr bool isFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
constexpr bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}
constexpr bool startsControlSequence(unsigned char afterEscape) {
  return afterEscape == '[' || afterEscape == 'O';
}

// How many continuation bytes a UTF-8 lead byte announces; 0 for a byte that
// cannot start a multi-byte character.
constexpr int continuationCount(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 1;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 2;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 3;
  }
  return 0;
}

}  // namespace

Key KeyDecoder::next(TerminalBytes& bytes) {
  Result first{TerminalBytes::Status::Byte, 0};
  if (pending_) {
    first.byte = *pending_;
    pending_.reset();
  } else {
    first = bytes.firstByte();
    if (first.status != TerminalBytes::Status::Byte) {
      return Key::failed();
    }
  }

  if (first.byte == kEscape) {
    return escapeSequence(bytes);
  }
  if (first.byte == kControlSequenceIntroducer) {
    return controlSequence(bytes, Key::ofByte(first.byte));
  }
  if (continuationCount(first.byte) > 0) {
    return utf8Character(bytes, first.byte);
  }
  return Key::ofByte(first.byte);
}

// After an Esc. A byte that comes with it makes an Alt combination or starts
// a control sequence. A byte that comes later only continues a control
// sequence split by the link; any other byte is a key the person typed after
// Esc, and Esc is a key of its own.
Key KeyDecoder::escapeSequence(TerminalBytes& bytes) {
  // Some terminals send Alt+key as Esc before the key's own sequence.
  bool altPrefix = false;
  for (;;) {
    const Key alone = altPrefix ? Key::other() : Key::ofByte(kEscape);
    Result r = bytes.followingByte(kSameWriteGap);
    const bool cameWithEscape = r.status == TerminalBytes::Status::Byte;
    if (!cameWithEscape) {
      r = bytes.followingByte(kSlowLinkGap - kSameWriteGap);
      if (r.status != TerminalBytes::Status::Byte) {
        return alone;
      }
    }
    if (startsControlSequence(r.byte)) {
      return controlSequence(bytes, Key::other());
    }
    if (!cameWithEscape) {
      pending_ = r.byte;
      return alone;
    }
    if (r.byte == kEscape && !altPrefix) {
      altPrefix = true;
      continue;
    }
    if (continuationCount(r.byte) > 0) {
      utf8Character(bytes, r.byte);
    }
    return Key::other();  // Alt with a character
  }
}

Key KeyDecoder::controlSequence(TerminalBytes& bytes, Key ifNothingFollows) {
  Result r = bytes.followingByte(kSlowLinkGap);
  if (r.status != TerminalBytes::Status::Byte) {
    return ifNothingFollows;
  }
  if (r.byte == '[') {
    // The Linux console's F1 to F5: Esc [ [ A to Esc [ [ E.
    r = bytes.followingByte(kSlowLinkGap);
    if (r.status == TerminalBytes::Status::Byte && !isFinal(r.byte)) {
      pending_ = r.byte;
    }
    return Key::other();
  }
  while (isParameterOrIntermediate(r.byte)) {
    r = bytes.followingByte(kSlowLinkGap);
    if (r.status != TerminalBytes::Status::Byte) {
      return Key::other();  // cut short; what arrives later is a key of its own
    }
  }
  if (!isFinal(r.byte)) {
    pending_ = r.byte;
  }
  return Key::other();
}

Key KeyDecoder::utf8Character(TerminalBytes& bytes, unsigned char lead) {
  for (int i = continuationCount(lead); i > 0; --i) {
    const Result r = bytes.followingByte(kSlowLinkGap);
    if (r.status != TerminalBytes::Status::Byte) {
      break;
    }
    if (!isContinuation(r.byte)) {
      pending_ = r.byte;
      break;
    }
  }
  return Key::other();
}

}  // namespace cuepick
