#pragma once

// The console on Linux, macOS and other POSIX systems.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.hpp"
#include "console/key_decoder.hpp"
#include "console/line_editor.hpp"
#include "console/posix/key_mode.hpp"
#include "console/prompt.hpp"
#include "console/screen_output.hpp"
#include "console/token_reader.hpp"
#include "platform/posix/file_descriptor.hpp"

namespace cuepick {

class PosixConsole final : public Console, private PromptTerminal {
 public:
  // `terminal` is where keys come from (the controlling terminal, or none);
  // `inputFd` and `outputFd` are standard input and output. When standard
  // input is that terminal, the terminal stays in key mode for the whole run
  // and the prompt's line is edited here.
  PosixConsole(FileDescriptor terminal, int inputFd, int outputFd, int errorFd);
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;
  ~PosixConsole() override;

  void write(std::string_view text) override;
  void writeError(std::string_view text) override;
  void clearScreen() override;
  Key readKey() override;
  std::optional<TokenStart> readToken() override;

 private:
  // Output is written out in one piece before every wait for input, so that
  // a screen (clearing, menu, prompt) reaches the terminal in a single write.
  void flushOutput();
  // Where the token reader's bytes come from.
  TokenReader::Fill standardInput(int inputFd);
  // Sets key mode unless it holds already, once the job is in the
  // foreground; false when the terminal refuses. While key mode holds, a
  // continue is what may have left the job in the background, and
  // showScreen() waits for the foreground then.
  bool ensureKeyMode();
  // Before each wait for the terminal: what is held written out or, after a
  // continue or a resize, the screen it waits on drawn anew with the entry
  // typed so far, once the job is in the foreground.
  void showScreen();
  // A line edited at the terminal, as the terminal's line discipline would
  // release it: the token reader's input when standard input is the terminal.
  std::string editLine();

  // The terminal for the prompt's line.
  TypedKey readTypedKey() override;
  void echo(std::string_view text) override;
  RaiseOutcome raise(PromptSignal signal) override;
  void redraw() override;

  FileDescriptor terminal_;
  int outputFd_;
  int errorFd_;
  bool outputIsTerminal_;
  bool inputIsTerminal_;
  ScreenOutput output_;
  KeyDecoder keys_;
  std::optional<KeyMode> keyMode_;
  std::optional<LineEditor> editor_;
  bool editing_ = false;
  // The patch step asked for a token: the next line edited is a new prompt's.
  bool newPrompt_ = false;
  // The terminal's width as last asked: at the first prompt, and again after
  // each continue or resize; -1 before it was asked.
  int columns_ = -1;
  TokenReader input_;
};

}  // namespace cuepick
