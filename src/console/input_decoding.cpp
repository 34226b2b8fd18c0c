#include "input_decoding.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "pending_bytes.hpp"
#include "utf16.hpp"
#include "utf8.hpp"

namespace cuepick {
namespace {

using utf16::kReplacementCodePoint;

// Ctrl+Z, the end mark of a DOS text file.
constexpr unsigned char kEndOfFileCharacter = 0x1A;

constexpr std::array<unsigned char, 3> kUtf8Mark{0xEF, 0xBB, 0xBF};
constexpr std::array<unsigned char, 2> kUtf16LittleEndianMark{0xFF, 0xFE};
constexpr std::array<unsigned char, 2> kUtf16BigEndianMark{0xFE, 0xFF};
// FF FE also begins the UTF-16 little-endian mark: a UTF-16 text whose first
// character is U+0000 reads as UTF-32, as every decoder takes it.
constexpr std::array<unsigned char, 4> kUtf32LittleEndianMark{0xFF, 0xFE, 0x00, 0x00};
constexpr std::array<unsigned char, 4> kUtf32BigEndianMark{0x00, 0x00, 0xFE, 0xFF};

constexpr bool isScalarValue(char32_t code) {
  return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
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

  // The pending token is the decoded one, handed on as it is.
  std::size_t operator()(std::span<unsigned char> buffer, std::string_view pendingToken) {
    for (;;) {
      if (!decoded_.empty()) {
        return decoded_.handOut(buffer);
      }
      if (std::exchange(endPending_, false)) {
        return 0;
      }
      if (encoding_ == Encoding::Bytes) {
        return std::min(source_(buffer, pendingToken), buffer.size());
      }

      const std::size_t got = std::min(source_(raw_, pendingToken), raw_.size());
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
        decodeUnits(bytes);
      }
    }
  }

 private:
  enum class Encoding {
    Undecided,
    Bytes,
    Utf16LittleEndian,
    Utf16BigEndian,
    Utf32LittleEndian,
    Utf32BigEndian
  };

  static constexpr std::size_t kRawSize = 4096;

  void decide(std::span<const unsigned char> bytes) {
    start_.insert(start_.end(), bytes.begin(), bytes.end());
    // FF FE alone is not yet UTF-16: it may grow into the UTF-32 mark.
    const bool mayGrowIntoAMark =
        couldBecome(start_, kUtf32LittleEndianMark) || couldBecome(start_, kUtf32BigEndianMark) ||
        couldBecome(start_, kUtf8Mark) || couldBecome(start_, kUtf16BigEndianMark);
    if (startsWith(start_, kUtf32LittleEndianMark)) {
      beginUnits(Encoding::Utf32LittleEndian, kUtf32LittleEndianMark.size());
    } else if (startsWith(start_, kUtf32BigEndianMark)) {
      beginUnits(Encoding::Utf32BigEndian, kUtf32BigEndianMark.size());
    } else if (mayGrowIntoAMark) {
      return;  // the next read tells
    } else if (startsWith(start_, kUtf8Mark)) {
      encoding_ = Encoding::Bytes;
      decoded_.storage().assign(start_.begin() + kUtf8Mark.size(), start_.end());
    } else if (startsWith(start_, kUtf16LittleEndianMark)) {
      beginUnits(Encoding::Utf16LittleEndian, kUtf16LittleEndianMark.size());
    } else if (startsWith(start_, kUtf16BigEndianMark)) {
      beginUnits(Encoding::Utf16BigEndian, kUtf16BigEndianMark.size());
    } else {
      encoding_ = Encoding::Bytes;
      decoded_.storage() = start_;
    }
    start_.clear();
  }

  void beginUnits(Encoding encoding, std::size_t markSize) {
    encoding_ = encoding;
    decodeUnits(std::span(start_).subspan(markSize));
  }

  std::size_t unitSize() const {
    return encoding_ == Encoding::Utf32LittleEndian || encoding_ == Encoding::Utf32BigEndian ? 4
                                                                                             : 2;
  }

  bool littleEndian() const {
    return encoding_ == Encoding::Utf16LittleEndian || encoding_ == Encoding::Utf32LittleEndian;
  }

  void decodeUnits(std::span<const unsigned char> bytes) {
    for (const unsigned char byte : bytes) {
      partialUnit_.push_back(byte);
      if (partialUnit_.size() < unitSize()) {
        continue;
      }
      char32_t unit = 0;
      for (std::size_t i = 0; i < partialUnit_.size(); ++i) {
        const std::size_t at = littleEndian() ? partialUnit_.size() - 1 - i : i;
        unit = (unit << 8U) | partialUnit_[at];
      }
      partialUnit_.clear();
      if (unitSize() == 2) {
        utf8_.put(static_cast<char16_t>(unit), decoded_.storage());
      } else {
        utf8::append(isScalarValue(unit) ? unit : kReplacementCodePoint, decoded_.storage());
      }
    }
  }

  void endOfSource() {
    if (encoding_ == Encoding::Undecided) {
      if (startsWith(start_, kUtf16LittleEndianMark)) {
        // FF FE and less than a UTF-32 mark after it: UTF-16 after all.
        beginUnits(Encoding::Utf16LittleEndian, kUtf16LittleEndianMark.size());
        start_.clear();
      } else {
        // Too short for a mark: what came is data.
        if (!start_.empty()) {
          encoding_ = Encoding::Bytes;
          decoded_.storage() = std::exchange(start_, {});
        }
        return;
      }
    }
    if (!partialUnit_.empty()) {
      partialUnit_.clear();
      utf8_.finish(decoded_.storage());
      utf8::append(kReplacementCodePoint, decoded_.storage());
    }
    utf8_.finish(decoded_.storage());
  }

  TokenReader::Fill source_;
  Encoding encoding_ = Encoding::Undecided;
  // The first bytes of the stream while they may still be a mark.
  std::vector<unsigned char> start_;
  std::vector<unsigned char> raw_;
  // The bytes of a code unit that has not all arrived.
  std::vector<unsigned char> partialUnit_;
  utf16::ToUtf8 utf8_;
  // Bytes decoded but not yet handed on.
  PendingBytes decoded_;
  // The source ended after the bytes in `decoded_`.
  bool endPending_ = false;
};

}  // namespace

TokenReader::Fill decodingByteOrderMark(TokenReader::Fill source) {
  return MarkDecodingFill(std::move(source));
}

TokenReader::Fill endingAtEndOfFileCharacter(TokenReader::Fill source) {
  return
      [source = std::move(source), ended = false](
          std::span<unsigned char> buffer, std::string_view pendingToken) mutable -> std::size_t {
        if (ended) {
          return 0;
        }
        const auto got =
            static_cast<std::ptrdiff_t>(std::min(source(buffer, pendingToken), buffer.size()));
        const auto end = std::find(buffer.begin(), buffer.begin() + got, kEndOfFileCharacter);
        if (end == buffer.begin() + got) {
          return static_cast<std::size_t>(got);
        }
        ended = true;
        return static_cast<std::size_t>(end - buffer.begin());
      };
}

}  // namespace cuepick
