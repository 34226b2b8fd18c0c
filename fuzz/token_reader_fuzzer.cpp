// The token reader over arbitrary byte streams, handed over in fills of
// random size with ends of input in between, against a plain reference
// tokenizer over the same stream. Half the runs read the stream through the
// byte-order mark decoding, with a UTF-8 mark in pieces before it: the
// tokens must be the same.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "console/input_decoding.hpp"
#include "console/token_reader.hpp"

namespace {

// One item of the stream: a byte, or an end of input (a fill that returns 0).
struct Item {
  bool endOfInput = false;
  unsigned char byte = 0;
};

bool referenceSpace(unsigned char byte) {
  return std::string_view(" \t\n\v\f\r").find(static_cast<char>(byte)) != std::string_view::npos;
}

// What readToken should give, item by item. The stream ends for good after
// the last item.
class ReferenceTokens {
 public:
  explicit ReferenceTokens(const std::vector<Item>& items) : items_(items) {}

  bool exhausted() const { return next_ >= items_.size(); }

  std::optional<cuepick::TokenStart> next() {
    while (!exhausted() && !items_[next_].endOfInput && referenceSpace(items_[next_].byte)) {
      ++next_;
    }
    if (exhausted()) {
      return std::nullopt;
    }
    if (items_[next_].endOfInput) {
      ++next_;
      return std::nullopt;
    }
    cuepick::TokenStart entry;
    std::size_t length = 0;
    while (!exhausted() && !items_[next_].endOfInput && !referenceSpace(items_[next_].byte)) {
      if (length == 0) {
        entry.first = items_[next_].byte;
      } else if (length == 1) {
        entry.second = items_[next_].byte;
      }
      ++length;
      ++next_;
    }
    // The end of input that ended the token is used up by it.
    if (!exhausted() && items_[next_].endOfInput) {
      ++next_;
    }
    return entry;
  }

 private:
  const std::vector<Item>& items_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::size_t bufferSize =
      provider.ConsumeBool() ? 4096 : provider.ConsumeIntegralInRange<std::size_t>(0, 16);

  const bool throughMarkDecoding = provider.ConsumeBool();
  const auto markSplit = provider.ConsumeIntegralInRange<std::size_t>(1, 3);

  // Fills of 0 to 32 bytes; a fill of 0 is an end of input.
  std::deque<std::vector<unsigned char>> fills;
  std::vector<Item> items;
  while (provider.remaining_bytes() > 0) {
    const auto length = provider.ConsumeIntegralInRange<std::size_t>(0, 32);
    std::vector<unsigned char> fill = provider.ConsumeBytes<unsigned char>(length);
    if (fill.empty()) {
      items.push_back({true, 0});
    }
    for (const unsigned char byte : fill) {
      items.push_back({false, byte});
    }
    fills.push_back(std::move(fill));
  }

  if (throughMarkDecoding) {
    const std::vector<unsigned char> mark{0xEF, 0xBB, 0xBF};
    if (markSplit < mark.size()) {
      fills.emplace_front(mark.begin() + static_cast<std::ptrdiff_t>(markSplit), mark.end());
    }
    fills.emplace_front(mark.begin(), mark.begin() + static_cast<std::ptrdiff_t>(markSplit));
  }

  cuepick::TokenReader::Fill stream = [&fills](std::span<unsigned char> buffer,
                                               std::string_view /*pendingToken*/) -> std::size_t {
    if (fills.empty()) {
      return 0;
    }
    std::vector<unsigned char>& fill = fills.front();
    // Like read(): no more than asked for; the rest comes with the next call.
    const std::size_t stored = fill.size() < buffer.size() ? fill.size() : buffer.size();
    for (std::size_t i = 0; i < stored; ++i) {
      buffer[i] = fill[i];
    }
    if (stored == fill.size()) {
      fills.pop_front();
    } else {
      fill.erase(fill.begin(), fill.begin() + static_cast<std::ptrdiff_t>(stored));
    }
    return stored;
  };
  cuepick::TokenReader reader(
      throughMarkDecoding ? cuepick::decodingByteOrderMark(std::move(stream)) : std::move(stream),
      bufferSize);

  ReferenceTokens reference(items);
  // Every call uses up at least one item, so this many calls reach the end.
  for (std::size_t call = 0; call <= items.size() + 1; ++call) {
    const std::optional<cuepick::TokenStart> expected = reference.next();
    if (reader.readToken() != expected) {
      std::abort();
    }
    if (reference.exhausted() && !expected) {
      // At the end for good: the reader must keep saying so.
      if (reader.readToken()) {
        std::abort();
      }
      return 0;
    }
  }
  std::abort();  // the reference did not reach the end: a bug here
}
