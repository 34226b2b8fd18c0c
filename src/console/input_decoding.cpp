#include "input_decoding.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>

#include "pending_bytes.hpp"

namespace cuepick {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr std::array<unsigned char, 3> kUtf8Mark{0xEF, 0xBB, 0xBF};
constexpr std::array<unsigned char, 2> kUtf16LittleEndianMark{0xFF, 0xFE};
constexpr std::array<unsigned char, 2> kUtf16BigEndianMark{0xFE, 0xFF};

constexpr bool isFirstHalf(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool isSecondHalf(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(char32_t code, std::vector<unsigned char>& utf8) {
  const auto byte = [](char32_t bits) { return static_cast<unsigned char>(bits); };
  if (code < 0x80) {
    utf8.push_back(byte(code));
  } else if (code < 0x800) {
    utf8.push_back(byte(0xC0 | (code >> 6)));
    utf8.push_back(byte(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    utf8.push_back(byte(0xE0 | (code >> 12)));
    utf8.push_back(byte(0x80 | ((code >> 6) & 0x3F)));
    utf8.push_back(byte(0x80 | (code & 0x3F)));
  } else {
    utf8.push_back(byte(0xF0 | (code >> 18)));
    utf8.push_back(byte(0x80 | ((code >> 12) & 0x3F)));
    utf8.push_back(byte(0x80 | ((code >> 6) & 0x3F)));
    utf8.push_back(byte(0x80 | (code & 0x3F)));
  }
}

template <std::size_t N>
bool startsWith(const std::vector<unsigned char>& bytes, const std::array<unsigned char, N>& mark) {
  return bytes.size() >= N && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// The bytes so far could still grow into the mark.
template <std::size_t N>
bool couldBecome(const std::vector<unsigned char>& bytes,
                 const std::array<unsigned char, N>& mark) {
  return bytes.size() < N && std::equal(bytes.begin(), bytes.end(), mark.begin());
}

class MarkDecodingFill {
 public:
  explicit MarkDecodingFill(TokenReader::Fill source)
      : source_(std::move(source)), raw_(kRawSize) {}

  std::size_t operator()(std::span<unsigned char> buffer) {
    for (;;) {
      if (!decoded_.empty()) {
        return decoded_.handOut(buffer);
      }
      if (std::exchange(endPending_, false)) {
        return 0;
      }
      if (encoding_ == Encoding::Bytes) {
        return std::min(source_(buffer), buffer.size());
      }

      const std::size_t got = std::min(source_(raw_), raw_.size());
      if (got == 0) {
        endOfSource();
        if (decoded_.empty()) {
          return 0;
        }
        endPending_ = true;
        continue;
      }
      const std::span<const unsigned char> bytes(raw_.data(), got);
      if (encoding_ == Encoding::Undecided) {
        decide(bytes);
      } else {
        decodeUtf16(bytes);
      }
    }
  }

 private:
  enum class Encoding { Undecided, Bytes, Utf16LittleEndian, Utf16BigEndian };

  static constexpr std::size_t kRawSize = 4096;

  void decide(std::span<const unsigned char> bytes) {
    start_.insert(start_.end(), bytes.begin(), bytes.end());
    if (startsWith(start_, kUtf8Mark)) {
      encoding_ = Encoding::Bytes;
      decoded_.storage().assign(start_.begin() + kUtf8Mark.size(), start_.end());
    } else if (startsWith(start_, kUtf16LittleEndianMark)) {
      encoding_ = Encoding::Utf16LittleEndian;
      decodeUtf16(std::span(start_).subspan(kUtf16LittleEndianMark.size()));
    } else if (startsWith(start_, kUtf16BigEndianMark)) {
      encoding_ = Encoding::Utf16BigEndian;
      decodeUtf16(std::span(start_).subspan(kUtf16BigEndianMark.size()));
    } else if (couldBecome(start_, kUtf8Mark) || couldBecome(start_, kUtf16LittleEndianMark) ||
               couldBecome(start_, kUtf16BigEndianMark)) {
      return;  // the next read tells
    } else {
      encoding_ = Encoding::Bytes;
      decoded_.storage() = start_;
    }
    start_.clear();
  }

  void decodeUtf16(std::span<const unsigned char> bytes) {
    for (const unsigned char byte : bytes) {
      if (!oddByte_) {
        oddByte_ = byte;
        continue;
      }
      const unsigned first = *oddByte_;
      oddByte_.reset();
      const unsigned unit =
          encoding_ == Encoding::Utf16LittleEndian ? (byte << 8U) | first : (first << 8U) | byte;
      utf8_.put(static_cast<char16_t>(unit), decoded_.storage());
    }
  }

  void endOfSource() {
    if (encoding_ == Encoding::Undecided) {
      // Too short for a mark: what came is data.
      if (!start_.empty()) {
        encoding_ = Encoding::Bytes;
        decoded_.storage() = std::exchange(start_, {});
      }
      return;
    }
    if (oddByte_) {
      oddByte_.reset();
      utf8_.finish(decoded_.storage());
      appendUtf8(kReplacementCharacter, decoded_.storage());
    }
    utf8_.finish(decoded_.storage());
  }

  TokenReader::Fill source_;
  Encoding encoding_ = Encoding::Undecided;
  // The first bytes of the stream while they may still be a mark.
  std::vector<unsigned char> start_;
  std::vector<unsigned char> raw_;
  std::optional<unsigned char> oddByte_;
  Utf16ToUtf8 utf8_;
  // Bytes decoded but not yet handed on.
  PendingBytes decoded_;
  // The source ended after the bytes in `decoded_`.
  bool endPending_ = false;
};

}  // namespace

void Utf16ToUtf8::put(char16_t unit, std::vector<unsigned char>& utf8) {
  if (firstHalf_ != 0) {
    const char16_t first = std::exchange(firstHalf_, 0);
    if (isSecondHalf(unit)) {
      const char32_t high = char32_t{first} - char32_t{0xD800};
      const char32_t low = char32_t{unit} - char32_t{0xDC00};
      appendUtf8(char32_t{0x10000} + (high << 10U) + low, utf8);
      return;
    }
    appendUtf8(kReplacementCharacter, utf8);
  }
  if (isFirstHalf(unit)) {
    firstHalf_ = unit;
  } else if (isSecondHalf(unit)) {
    appendUtf8(kReplacementCharacter, utf8);
  } else {
    appendUtf8(unit, utf8);
  }
}

void Utf16ToUtf8::finish(std::vector<unsigned char>& utf8) {
  if (std::exchange(firstHalf_, 0) != 0) {
    appendUtf8(kReplacementCharacter, utf8);
  }
}

TokenReader::Fill decodingByteOrderMark(TokenReader::Fill source) {
  return MarkDecodingFill(std::move(source));
}

}  // namespace cuepick
