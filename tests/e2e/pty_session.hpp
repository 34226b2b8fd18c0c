#pragma once

// Runs the real cuepick binary on a pseudo-terminal of its own, the way a user
// in a terminal would, and lets a test type keys, read the screen back and
// watch the terminal settings and the process.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "screen.hpp"

namespace cuepick::e2e {

using namespace std::chrono_literals;

// How long any single wait may take before the test gives up. Generous:
// a loaded CI machine can be slow, and a passing test never waits this long.
inline constexpr std::chrono::milliseconds kWaitLimit = 5s;

// The binary under test: $CUEPICK_BINARY when set (an installed package, say;
// a relative path is taken from the folder the tests were started in, $PWD),
// otherwise the one built with the tests.
std::string cuepickBinary();

// $CUEPICK_EMULATOR when set: a program such as qemu-aarch64 that runs the
// binary of another architecture, started as `EMULATOR BINARY ARGUMENT...`.
std::optional<std::string> cuepickEmulator();

// Whether preloaded libraries (SessionOptions::preloadLibraries) reach the
// program: not when it is linked statically, as the release builds are, nor
// under an emulator. A test that needs them skips otherwise.
bool preloadReachesProgram();

// How the program is started.
enum class Launch {
  // On a pseudo-terminal of its own, as its controlling terminal.
  OnTerminal,
  // No pseudo-terminal at all: a new session without a controlling terminal,
  // standard input from /dev/null unless a file is given, standard output
  // (and standard error unless captured) into a pipe read like the terminal.
  WithoutTerminal,
  // As the foreground job of a job-control shell, which prints "job stopped
  // STATUS" when the job stops, waits for a line, brings the job back with
  // fg and prints "job ended STATUS". The session's own process is then the
  // shell.
  AsShellJob,
  // As a background job of a job-control shell, which prints "job started
  // PID", then "job stopped STATUS" when the job stops or ends, and ends
  // after reading a line.
  AsBackgroundJob,
  // Not started at first: a job-control shell runs each line typed as a
  // command (`fg`, `bg`, `trap '' TTOU; cuepick &`) and then prints
  // "command ended STATUS"; in a command, `cuepick` stands for the program
  // with its arguments. The session's own process is the shell.
  InCommandShell,
};

// Where the program's standard input comes from.
struct FromTerminal {};  // the terminal (or /dev/null without one)
struct FromFile {
  std::string path;
};
// A pipe the test writes with feedStandardInput(), non-blocking (O_NONBLOCK
// on the open file the program shares).
struct FromNonBlockingPipe {};
using StandardInput = std::variant<FromTerminal, FromFile, FromNonBlockingPipe>;

struct SessionOptions {
  // After the program name.
  std::vector<std::string> arguments{};
  Launch launch = Launch::OnTerminal;
  StandardInput input = FromTerminal{};
  // O_NONBLOCK set on the terminal's open file before the program starts, as
  // a program run before it may leave it; standard input, output and error
  // share that open file.
  bool nonBlockingTerminal = false;
  // Standard output into this file (created or truncated) instead of the terminal.
  std::optional<std::string> standardOutputFile{};
  // Standard error into a pipe the test reads with errorOutput().
  bool captureStandardError = false;
  // Descriptors 0, 1 and 2 closed when the program starts.
  bool closeStandardDescriptors = false;
  // When running as root, run the program as uid/gid 65534, for whom
  // permissions are checked.
  bool dropPrivileges = false;
  // The largest file the program may write (RLIMIT_FSIZE), in bytes.
  std::optional<unsigned long> fileSizeLimit{};
  // Signals the program starts with ignored, as under nohup.
  std::vector<int> ignoredSignals{};
  // Signals the program starts with blocked, as a parent may
  // leave them. Of the shells, bash hands them on to its jobs; dash does not.
  std::vector<int> blockedSignals{};
  // The job-control shell of the launches that have one.
  std::string shell = "/bin/sh";
  // Shared libraries loaded into the program ahead of all others (LD_PRELOAD),
  // to stand in for system calls; the test's own process never loads them.
  // $CUEPICK_E2E_PRELOAD, when set, is added for every session.
  std::vector<std::string> preloadLibraries{};
  // Variables added to the program's environment, as NAME=value.
  std::vector<std::string> environment{};
  // A file bound over /dev/null in a mount namespace of the program's own,
  // made before privileges are dropped (see mountNamespaceUnavailable).
  std::optional<std::string> devNullReplacement{};
  // Changes the terminal's settings before the program starts, as `stty`
  // would have left them.
  std::function<void(termios&)> terminalSetup{};
};

// Why a session cannot have a mount namespace of its own here (it needs
// root with CAP_SYS_ADMIN), or nothing when it can.
std::optional<std::string> mountNamespaceUnavailable();

// Why the binary under test (through its emulator, if any) cannot be run
// here, naming the path; nothing when it can.
std::optional<std::string> binaryUnavailable();

// Exit statuses of a program that could not be started: the test could not
// set up its process, or could not run the binary.
inline constexpr int kSessionSetupFailed = 125;
inline constexpr int kSessionExecFailed = 127;

struct ExitStatus {
  bool exited = false;  // ended by returning / exit(): `code` is valid
  int code = 0;
  int signal = 0;  // when ended by a signal
};

class PtySession {
 public:
  // Throws std::system_error, with the system's text, when the terminal, a
  // pipe or the process cannot be made.
  explicit PtySession(SessionOptions options);
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  // Kills and reaps the program if it still runs.
  ~PtySession();

  // Writes the bytes to the terminal as if typed.
  // False when the terminal did not take them within the wait limit.
  bool type(std::string_view bytes);
  // Writes the bytes into the standard input pipe (FromNonBlockingPipe).
  bool feedStandardInput(std::string_view bytes);

  // Reads whatever output is available within `wait` into the screen and the
  // transcript; false once the output has ended.
  bool pump(std::chrono::milliseconds wait = 0ms);

  // Pumps output until `done` holds or `limit` has passed; returns `done()`.
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);
  bool waitForText(std::string_view text, std::chrono::milliseconds limit = kWaitLimit);
  // `text` in what the program wrote past the first `from` bytes of the
  // transcript: the way to wait for a screen that looks like the one before.
  bool waitForOutput(std::string_view text, std::size_t from,
                     std::chrono::milliseconds limit = kWaitLimit);
  // The terminal reads single keys: ICANON and ECHO off.
  bool waitForRawMode(std::chrono::milliseconds limit = kWaitLimit);
  // The terminal is back in its line mode: ICANON and ECHO on.
  bool waitForLineMode(std::chrono::milliseconds limit = kWaitLimit);
  // The program's end, reaped; nothing when it still runs after `limit`.
  std::optional<ExitStatus> waitForExit(std::chrono::milliseconds limit = kWaitLimit);

  void sendSignal(int signalNumber);
  // Sends a signal to the terminal's foreground process group.
  void signalForegroundJob(int signalNumber);
  // That process group; -1 when the terminal cannot tell.
  pid_t foregroundJob() const;
  // Closes the terminal, as when its window is closed; nothing can be typed
  // or read afterwards.
  void hangUp();
  // Gives the terminal a new size, as when its window is resized: the
  // foreground job gets SIGWINCH, and the screen model takes the size.
  void resize(int rows, int columns);

  // The terminal settings as the program's side of the terminal sees them.
  termios terminalSettings() const;
  // Sets the terminal's settings from outside, as a shell does while the
  // program is stopped.
  void setTerminalSettings(const termios& settings);
  // The settings the terminal had before the program started.
  const termios& initialTerminalSettings() const { return initialSettings_; }

  Screen& screen() { return screen_; }
  // Everything the program wrote to its terminal (or output pipe) so far.
  const std::string& transcript() const { return transcript_; }
  // What the program wrote to standard error (captureStandardError).
  std::string errorOutput();

  pid_t pid() const { return pid_; }

 private:
  void start(const SessionOptions& options);
  // The environment the program starts with.
  static std::vector<std::string> programEnvironment(const SessionOptions& options);
  bool reap(int flags);

  int master_ = -1;  // the terminal's master side, or the output pipe without one
  bool outputEnded_ = false;
  int errorPipe_ = -1;
  int inputPipe_ = -1;  // the test's end of the standard input pipe
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  termios initialSettings_{};
  Screen screen_;
  std::string transcript_;
  std::string errorOutput_;
};

// The state /proc shows for the process `pid`: 'T' while it is stopped, 'Z'
// once it has ended and waits to be reaped; '\0' when there is no such
// process, or no /proc to tell.
char processState(pid_t pid);
// How a process that is not the test's child ended, while it waits to be
// reaped by its parent; nothing while it runs or once it is gone.
std::optional<ExitStatus> endedProcessStatus(pid_t pid);

// True when both settings agree in every flag, control character and speed.
bool sameTerminalSettings(const termios& a, const termios& b);

}  // namespace cuepick::e2e
