/*
 * Takes tokens byte by byte from a buffer that is refilled once used up, so a token may span
 * several fills.
 */
#include "token_reader.hpp"

#include <utility>

namespace cuepick {

// With no room a fill could store nothing, and 0 reads as the end of the stream.
TokenReader::TokenReader(Fill fill, std::size_t bufferSize)
    : fill_(std::move(fill)), buffer_(bufferSize == 0 ? 1 : bufferSize) {}

std::optional<unsigned char> TokenReader::peek() {
  if (next_ == end_) {
    // Copied out: the fill overwrites the buffer it lies in.
    std::string pendingToken;
    if (tokenStart_) {
      pendingToken.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(*tokenStart_),
                          buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
      // The token goes on at the start of the refilled buffer, so a further refill passes on just
      // this one's bytes.
      tokenStart_ = 0;
    }
    next_ = 0;
    end_ = fill_(buffer_, pendingToken);
    if (end_ > buffer_.size()) {
      end_ = buffer_.size();
    }
    if (end_ == 0) {
      return std::nullopt;
    }
  }
  return buffer_[next_];
}

std::optional<TokenStart> TokenReader::readToken() {
  std::optional<unsigned char> byte = peek();
  while (byte && isTokenSpace(*byte)) {
    ++next_;
    byte = peek();
  }
  if (!byte) {
    return std::nullopt;
  }

  TokenStart entry;
  std::size_t length = 0;
  tokenStart_ = next_;
  while (byte && !isTokenSpace(*byte)) {
    if (length == 0) {
      entry.first = *byte;
    } else if (length == 1) {
      entry.second = *byte;
    }
    // Stays at 2 from the second byte on: `abc` keeps `a` and `b`, and `c` is consumed.
    length = length < 2 ? length + 1 : length;
    ++next_;
    byte = peek();
  }
  tokenStart_.reset();
  return entry;
}

}  // namespace cuepick
