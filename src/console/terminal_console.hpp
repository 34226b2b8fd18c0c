#pragma once

// The console of every platform, over a port that holds the platform's
// system calls: the output held until a wait, the record of the screen, the
// prompt's line editor, and when and what to draw again.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console.hpp"
#include "line_editor.hpp"
#include "prompt.hpp"
#include "screen_output.hpp"
#include "terminal_port.hpp"
#include "token_reader.hpp"

namespace cuepick {

class TerminalConsole final : public Console, private PromptTerminal {
 public:
  explicit TerminalConsole(std::unique_ptr<TerminalPort> port);
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;
  ~TerminalConsole() override;

  void write(std::string_view text) override;
  void writeError(std::string_view text) override;
  void clearScreen() override;
  Key readKey() override;
  std::optional<TokenStart> readToken() override;
  bool ownsWindow() const override;

 private:
  // Key mode, in the foreground; false when no key can be read.
  bool takeTerminal();
  // What is held written out in one piece; dropped once the terminal is out
  // of reach, where nothing may be drawn.
  void flushOutput();
  // Before each wait for a key, and when a signal cut one short: what is
  // held written out or, when a redraw was asked for, the screen drawn
  // again with `entry`, the line being edited (nullptr at the menu), once
  // the job is in the foreground. False when it can never be.
  bool beforeWait(LineEditor* entry);
  void drawAgain(RedrawRequest request, LineEditor* entry);
  // The same on a terminal that moves no cursor.
  void drawAgainBelow(RedrawRequest request, LineEditor* entry);
  // The recorded screen written again, after `before`.
  void writeScreenAgain(bool clearFirst, std::string before);
  // A line edited at the terminal, as the terminal's line discipline would
  // release it.
  std::string editLine(std::string_view pendingToken);

  // The prompt's terminal.
  TypedKey readTypedKey() override;
  void echo(std::string_view text) override;
  RaiseOutcome raise(PromptSignal signal) override;
  void redraw() override;

  std::unique_ptr<TerminalPort> port_;
  bool outputIsTerminal_;
  bool movesCursor_;
  ScreenOutput output_;
  std::optional<LineEditor> editor_;
  // The terminal's foreground can never be had: nothing is drawn any more.
  bool outOfReach_ = false;
  TokenReader input_;
};

}  // namespace cuepick
