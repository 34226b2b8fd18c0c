#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console.hpp"

namespace cuepick {

// White space between tokens: bytes 9 to 13 and 32, whatever the locale.
constexpr bool isTokenSpace(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Splits a byte stream into white-space separated tokens, keeping only the
// first two bytes of each. What follows a token, the white space that ended
// it included, stays buffered for the next call.
class TokenReader {
 public:
  // Fills the span with the next bytes of the stream and returns how many it
  // stored; 0 at the end of the stream or on an error.
  using Fill = std::function<std::size_t(std::span<unsigned char>)>;

  explicit TokenReader(Fill fill, std::size_t bufferSize = 4096);

  // The next token, or nothing when the stream ends before one starts.
  // A later call asks the stream again, so a terminal can go on after an
  // end-of-file key.
  std::optional<TokenStart> readToken();

  // While a token runs up to the end of what the stream gave so far and the
  // reader asks it for more: the token's bytes from the last fill, which a
  // terminal's prompt shows before what is typed next. Empty otherwise.
  std::string_view pendingToken() const { return pendingToken_; }

 private:
  std::optional<unsigned char> peek();

  Fill fill_;
  std::vector<unsigned char> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  // Where the token being read starts in `buffer_`, while one is.
  std::optional<std::size_t> tokenStart_;
  std::string pendingToken_;
};

}  // namespace cuepick
