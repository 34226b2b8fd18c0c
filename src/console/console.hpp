#pragma once

// The seam between the patcher and the console: everything the menu and the
// patch step need from a console. TerminalConsole implements it over a
// platform's port (console_port.hpp), which the platform's library provides
// (src/platform/), as it provides the functions at the end of this file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cuepick {

// One key press as the key source reports it.
struct Key {
  enum class Kind {
    Byte,   // a key that typed one single-byte character, held in `byte`
    Other,  // a key press that is no single byte: cursor and function keys,
            // Alt combinations, multi-byte characters
    Failed  // the key source can no longer deliver keys
  };
  Kind kind = Kind::Failed;
  unsigned char byte = 0;

  static constexpr Key ofByte(unsigned char b) { return {Kind::Byte, b}; }
  static constexpr Key other() { return {Kind::Other, 0}; }
  static constexpr Key failed() { return {Kind::Failed, 0}; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// The first two bytes of a token read from standard input. A one-byte token
// leaves `second` at 0; bytes past the second are consumed but not kept.
struct TokenStart {
  unsigned char first = 0;
  unsigned char second = 0;
  friend constexpr bool operator==(const TokenStart&, const TokenStart&) = default;
};

class Console {
 public:
  virtual ~Console() = default;

  // Text on standard output, visible before the next wait for input.
  virtual void write(std::string_view text) = 0;
  // A diagnostic on standard error.
  virtual void writeError(std::string_view text) = 0;
  // Blanks the screen and homes the cursor; writes nothing when standard
  // output is not a console.
  virtual void clearScreen() = 0;
  // Waits for one key press on the console itself (not standard input),
  // without echo, Enter or interrupt processing.
  virtual Key readKey() = 0;
  // The next white-space separated token of standard input, or nothing at the
  // end of input.
  virtual std::optional<TokenStart> readToken() = 0;
  // The console window opened for this process alone (started from a file
  // manager, say) and closes the moment it ends, taking any last text with
  // it. Terminals that outlive the program answer false.
  virtual bool ownsWindow() const { return false; }
};

// Provided by the platform file.

// Puts the process in a state the rest of the program can rely on (standard
// descriptors open, signal dispositions); called first thing in main.
void prepareProcess();

// The command line as UTF-8 strings, program name first.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The console of this process.
std::unique_ptr<Console> openConsole();

}  // namespace cuepick
