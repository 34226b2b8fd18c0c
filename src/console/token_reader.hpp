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
  // Fills `buffer` with the next bytes of the stream and returns how many it
  // stored; 0 at the end of the stream or on an error. `pendingToken` is the
  // token that runs up to the end of what the stream gave so far, as far as
  // the last fill gave it (empty between tokens): a terminal's prompt shows
  // it before what is typed next.
  using Fill =
      std::function<std::size_t(std::span<unsigned char> buffer, std::string_view pendingToken)>;

  explicit TokenReader(Fill fill, std::size_t bufferSize = 4096);

  // The next token, or nothing when the stream ends before one starts.
  // A later call asks the stream again, so a terminal can go on after an
  // end-of-file key.
  std::optional<TokenStart> readToken();

 private:
  std::optional<unsigned char> peek();

  Fill fill_;
  std::vector<unsigned char> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  // Where the token being read starts in `buffer_`, while one is.
  std::optional<std::size_t> tokenStart_;
};

}  // namespace cuepick
