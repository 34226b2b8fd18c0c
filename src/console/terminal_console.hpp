#pragma once

// The console of every platform, over a port that holds the platform's
// device operations: the output held until a wait, the record of the
// screen, the keys decoded, standard input turned into tokens, the prompt's
// line edited, and when and what to draw again.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console.hpp"
#include "console_port.hpp"
#include "key_decoder.hpp"
#include "key_record_decoder.hpp"
#include "line_editor.hpp"
#include "screen_output.hpp"
#include "token_reader.hpp"

namespace cuepick {

class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(std::unique_ptr<ConsolePort> port);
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
  // The port's bytes for the key decoder, with what a signal that cut a
  // wait short asks for done in between.
  class KeyBytes;

  // Raw mode, in the foreground; false when no key can be read.
  bool takeTerminal();
  // The same for raw mode as the port took it: its line editing is the
  // prompt's from now on.
  bool holdsRawMode(const RawMode& rawMode);
  // The line editing the saved terminal settings ask for, on this terminal.
  LineEditingKeys editorKeys() const;
  // What is held written out in one piece; dropped once the job is
  // orphaned, where nothing may be drawn.
  void flushOutput();
  // Before the first wait for a key: what is held written out or, when a
  // redraw was asked for, the screen drawn again with `entry`, the line
  // being edited (nullptr at the menu). False when nothing can be drawn
  // any more.
  bool beforeWait(LineEditor* entry);
  // The same when a signal cut a wait short, asking for `request`.
  bool afterSignal(RedrawRequest request, LineEditor* entry);
  // The screen blanked and drawn again as `request` asks, `entry` laid out
  // for the width it has now; with standard output elsewhere, the entry
  // alone. After a continue, on the row the shell left the cursor on.
  void drawAgain(RedrawRequest request, LineEditor* entry);
  // The same on a terminal that moves no cursor, as far as `request` asks.
  void drawAgainBelow(RedrawRequest request, LineEditor* entry);
  // The recorded screen written again, after `before`.
  void writeScreenAgain(bool clearFirst, std::string before);
  // The next key press, while `entry` is edited (nullptr at the menu);
  // Failed once no key can come.
  TypedKey nextKey(LineEditor* entry);
  // Standard input as the token reader reads it.
  TokenReader::Fill standardInput();
  // A line edited at the terminal, as the terminal's line discipline would
  // release it.
  std::string editLine(std::string_view pendingToken);
  // The prompt's key loop: each key to the editor, its drawing to the
  // screen, a signal character acted on as the terminal would.
  std::string editKeys(LineEditor& editor);
  void raiseFromPrompt(PromptSignal signal, LineEditor& editor);

  std::unique_ptr<ConsolePort> port_;
  const PortFacts& facts_;
  ScreenOutput output_;
  // The line editing the saved terminal settings asked for when raw mode
  // was last taken.
  LineEditingKeys editingKeys_;
  std::optional<LineEditor> editor_;
  // The same decoders for the menu and the prompt: a byte kept after a
  // menu key is the prompt's first.
  KeyDecoder byteKeys_;
  KeyRecordDecoder recordKeys_;
  // The job can never reach the terminal's foreground: nothing is drawn
  // any more.
  bool orphaned_ = false;
  // The program has blanked the screen: what was above is gone, and a
  // redraw may blank it again.
  bool clearedScreen_ = false;
  TokenReader input_;
};

}  // namespace cuepick
