#pragma once

// A real terminal emulator, libvterm, as the tests' screen: what a program
// writes is fed to it and the tests read its cells, so that they see what a
// user's terminal would show rather than what the tests think it shows.
//
// Where libvterm and xterm or tmux differ in something a test depends on,
// the test says so.

#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cuepick::testing {

class EmulatedTerminal {
 public:
  // A cell as the terminal holds it: its character and the marks on it,
  // the columns it takes, or the right half of a wide character.
  struct Cell {
    std::u32string characters;  // empty when blank
    int columns = 1;
    bool continuation = false;
  };

  // `keepHistory` lets wrapPending() be asked, at the cost of keeping
  // everything fed; without it wrapPending() must not be asked.
  EmulatedTerminal(int rows, int columns, bool keepHistory = false)
      : terminal_(std::make_unique<Terminal>(rows, columns)), keepHistory_(keepHistory) {}

  void feed(std::string_view bytes) {
    if (keepHistory_) {
      history_.emplace_back(std::string(bytes));
    }
    terminal_->feed(bytes);
  }

  // As a terminal window takes a new size: libvterm, like xterm, cuts rows
  // that get narrower rather than wrapping them again, and with fewer rows
  // gives up those at the top that the cursor's row needs.
  void resize(int rows, int columns) {
    if (keepHistory_) {
      history_.emplace_back(Size{rows, columns});
    }
    terminal_->resize(rows, columns);
  }

  int rowCount() const { return terminal_->rows; }
  int columnCount() const { return terminal_->columns; }
  int cursorRow() const { return terminal_->cursor().row; }
  int cursorColumn() const { return terminal_->cursor().col; }
  // The lowest row the cursor has been on.
  int lowestCursorRow() const { return terminal_->lowestRow; }

  Cell cellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(terminal_->screen, VTermPos{row, column}, &cell);
    Cell out;
    out.columns = cell.width;
    if (cell.chars[0] == kRightHalf) {
      out.continuation = true;
      out.columns = 0;
      return out;
    }
    for (const std::uint32_t c : cell.chars) {
      if (c == 0) {
        break;
      }
      out.characters += static_cast<char32_t>(c);
    }
    return out;
  }

  // Whether the cursor waits at the right edge, the next character going to
  // the start of the next row. libvterm does not tell it: a terminal fed the
  // same is shown one character more, and where that lands answers.
  bool wrapPending() const {
    if (cursorColumn() < columnCount() - 1) {
      return false;
    }
    Terminal replay(initialRows_, initialColumns_);
    for (const auto& event : history_) {
      if (const auto* bytes = std::get_if<std::string>(&event)) {
        replay.feed(*bytes);
      } else {
        const Size& size = std::get<Size>(event);
        replay.resize(size.rows, size.columns);
      }
    }
    // One row more, so that the probe never scrolls.
    replay.resize(replay.rows + 1, replay.columns);
    const int row = replay.cursor().row;
    replay.feed("x");
    return replay.cursor().row != row;
  }

  // The code point of a character encoded in UTF-8 at the start of `text`,
  // and its length; U+FFFD and one byte for a broken one.
  static std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    if (length == 0 || length > text.size()) {
      return {U'\uFFFD', 1};
    }
    char32_t c = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[i]);
      if ((next & 0xC0) != 0x80) {
        return {U'\uFFFD', 1};
      }
      c = (c << 6) | (next & 0x3FU);
    }
    return {c, length};
  }

  static std::string encodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  }

 private:
  // What libvterm holds in the right half of a wide character.
  static constexpr std::uint32_t kRightHalf = 0xFFFFFFFF;

  struct Size {
    int rows;
    int columns;
  };

  // The emulator and what the tests follow of it. On the heap, so that its
  // callbacks keep their address when the terminal is moved.
  struct Terminal {
    Terminal(int rowCount, int columnCount)
        : vt(vterm_new(rowCount, columnCount)), rows(rowCount), columns(columnCount) {
      vterm_set_utf8(vt, 1);
      screen = vterm_obtain_screen(vt);
      vterm_screen_set_callbacks(screen, &kCallbacks, this);
      vterm_screen_reset(screen, 1);
    }
    ~Terminal() { vterm_free(vt); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void feed(std::string_view bytes) {
      // libvterm drops the pending wrap only when the cursor moves; a
      // terminal one column wide (tmux, xterm) drops it at a CR as well.
      while (columns == 1 && !bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\r'), bytes.size() - 1) + 1;
        write(bytes.substr(0, end));
        if (bytes[end - 1] == '\r') {
          dropPendingWrap();
        }
        bytes.remove_prefix(end);
      }
      write(bytes);
    }
    void write(std::string_view bytes) {
      vterm_input_write(vt, bytes.data(), bytes.size());
      vterm_screen_flush_damage(screen);
    }
    // A step off the cursor's row and back, which the rows it has been on
    // do not count.
    void dropPendingWrap() {
      followsCursor = false;
      write(cursor().row + 1 < rows ? "\x1b[B\x1b[A" : "\x1b[A\x1b[B");
      followsCursor = true;
    }
    void resize(int rowCount, int columnCount) {
      rows = rowCount;
      columns = columnCount;
      vterm_set_size(vt, rowCount, columnCount);
      lowestRow = std::min(lowestRow, rowCount - 1);
    }
    VTermPos cursor() const {
      VTermPos at{};
      vterm_state_get_cursorpos(vterm_obtain_state(vt), &at);
      return at;
    }

    static int moveCursor(VTermPos to, VTermPos /*from*/, int /*visible*/, void* user) {
      auto* self = static_cast<Terminal*>(user);
      if (self->followsCursor) {
        self->lowestRow = std::max(self->lowestRow, to.row);
      }
      return 1;
    }
    static constexpr VTermScreenCallbacks kCallbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = &moveCursor,
        .settermprop = nullptr,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };

    VTerm* vt;
    VTermScreen* screen;
    int rows;
    int columns;
    int lowestRow = 0;
    bool followsCursor = true;
  };

  std::unique_ptr<Terminal> terminal_;
  bool keepHistory_;
  int initialRows_ = terminal_->rows;
  int initialColumns_ = terminal_->columns;
  std::vector<std::variant<std::string, Size>> history_;
};

}  // namespace cuepick::testing
