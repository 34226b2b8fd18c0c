// The start of the process on POSIX systems: its state made certain, its
// arguments, and its console opened.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/terminal_console.hpp"
#include "console/terminal_encoding.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/posix/terminal_port.hpp"
#include "platform/posix/terminal_restore.hpp"

namespace cuepick {
namespace {

// A terminal that moves no cursor, as linenoise and less tell it: one that
// shows escape sequences as text (Emacs' shell buffers, some IDE consoles).
bool terminalMovesCursor() {
  const char* const name = std::getenv("TERM");
  return name == nullptr || std::string_view(name) != "dumb";
}

// The environment is read, not the C library's locale: the program calls no
// setlocale(), and a locale that is not installed still names the
// terminal's character set.
std::string characterLocale() {
  return std::string(
      characterLocaleOf(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
}

}  // namespace

void prepareProcess() {
  fillClosedStandardDescriptors();
  installSignalHandlers();
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return {argv, argv + argc};
}

std::unique_ptr<Console> openConsole() {
  FileDescriptor terminal =
      aboveStandardDescriptors(FileDescriptor(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)));
  return std::make_unique<TerminalConsole>(
      std::make_unique<PosixTerminalPort>(std::move(terminal), STDIN_FILENO, STDOUT_FILENO,
                                          STDERR_FILENO, terminalMovesCursor(), characterLocale()));
}

}  // namespace cuepick
