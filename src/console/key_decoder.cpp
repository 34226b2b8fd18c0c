#include "key_decoder.hpp"

namespace cuepick {
namespace {

constexpr unsigned char kEscape = 0x1B;

constexpr bool isParameterOrIntermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x3F;
}
constexpr bool isFinal(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
constexpr bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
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
  if (continuationCount(first.byte) > 0) {
    return utf8Character(bytes, first.byte);
  }
  return Key::ofByte(first.byte);
}

Key KeyDecoder::escapeSequence(TerminalBytes& bytes) {
  Result r = bytes.followingByte();
  if (r.status != TerminalBytes::Status::Byte) {
    return Key::ofByte(kEscape);  // a lone Esc
  }
  if (r.byte == kEscape) {
    // Some terminals send Alt+key as Esc before the key's own sequence.
    r = bytes.followingByte();
    if (r.status != TerminalBytes::Status::Byte) {
      return Key::other();
    }
  }
  if (r.byte == '[' || r.byte == 'O') {
    return controlSequence(bytes);
  }
  if (continuationCount(r.byte) > 0) {
    utf8Character(bytes, r.byte);
  }
  return Key::other();  // Alt with a character
}

Key KeyDecoder::controlSequence(TerminalBytes& bytes) {
  Result r = bytes.followingByte();
  if (r.status != TerminalBytes::Status::Byte) {
    return Key::other();
  }
  if (r.byte == '[') {
    // The Linux console's F1 to F5: Esc [ [ A to Esc [ [ E.
    r = bytes.followingByte();
    if (r.status == TerminalBytes::Status::Byte && !isFinal(r.byte)) {
      pending_ = r.byte;
    }
    return Key::other();
  }
  while (isParameterOrIntermediate(r.byte)) {
    r = bytes.followingByte();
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
    const Result r = bytes.followingByte();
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
