#include "pty_session.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#endif
#if defined(__linux__)
#include <elf.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

extern char** environ;

namespace cuepick::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The longest a wait sleeps between two looks at something that announces no
// change by output (the terminal settings, the process status).
constexpr std::chrono::milliseconds kLookInterval = 2ms;

constexpr uid_t kUnprivilegedId = 65534;

constexpr int kChildSetupFailed = kSessionSetupFailed;
constexpr int kExecFailed = kSessionExecFailed;

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

void setNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void setCloseOnExec(int fd) {
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

// More output than any passing test produces. Past it the output is left
// unread, so that a program printing in a loop blocks instead of keeping the
// test busy.
constexpr std::size_t kOutputLimit = 1 << 20;

// Appends whatever `fd` has to offer right now; false at its end.
bool drain(int fd, std::string& into, Screen* screen) {
  char buffer[4096];
  while (into.size() < kOutputLimit) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      const std::string_view chunk(buffer, static_cast<std::size_t>(got));
      into.append(chunk);
      if (screen != nullptr) {
        screen->feed(chunk);
      }
      continue;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0 && errno == EAGAIN) {
      return true;
    }
    // 0 from a pipe, EIO from a terminal whose other side is closed.
    return false;
  }
  return true;
}

bool rawMode(const termios& t) {
  return (t.c_lflag & ICANON) == 0 && (t.c_lflag & ECHO) == 0;
}

bool lineMode(const termios& t) {
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

// Hands the test the reason exec failed, through a pipe that a successful
// exec closes.
[[noreturn]] void reportExecFailure(int execReport) {
  const int error = errno;
  if (::write(execReport, &error, sizeof error) < 0) {
    // The exit status still tells the test.
  }
  _exit(kExecFailed);
}

// A new pseudo-terminal of `size`: its master side and the program's side,
// by POSIX's calls alone (no openpty, which lives elsewhere on each system).
// The program's side is opened without becoming this process's controlling
// terminal; errno on failure, both descriptors closed.
int openPseudoTerminal(int& master, int& terminal, const winsize& size) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) {
    return errno;
  }
  const char* name = nullptr;
  if (grantpt(master) == 0 && unlockpt(master) == 0 && (name = ptsname(master)) != nullptr &&
      (terminal = open(name, O_RDWR | O_NOCTTY)) >= 0 && ioctl(terminal, TIOCSWINSZ, &size) == 0) {
    return 0;
  }
  const int error = errno;
  for (int* fd : {&terminal, &master}) {
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  }
  return error;
}

// In the child: a new session with `terminal` as its controlling terminal,
// and as standard input, output and error.
bool takeTerminal(int terminal) {
  if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0) {
    return false;
  }
  for (const int target : {0, 1, 2}) {
    if (dup2(terminal, target) != target) {
      return false;
    }
  }
  return terminal <= 2 || close(terminal) == 0;
}

// Makes `fd` also descriptor `target`, open across exec.
bool moveTo(int fd, int target) {
  if (fd < 0) {
    return false;
  }
  if (fd == target) {
    return fcntl(fd, F_SETFD, 0) == 0;
  }
  return dup2(fd, target) == target;
}

// A mount namespace for this process alone, its mounts private so that
// nothing mounted in it reaches the rest of the system, with
// `devNullReplacement` (unless null) bound over /dev/null; errno on failure.
int ownMountNamespace(const char* devNullReplacement) {
#if defined(__linux__)
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      (devNullReplacement != nullptr &&
       mount(devNullReplacement, "/dev/null", nullptr, MS_BIND, nullptr) != 0)) {
    return errno;
  }
  return 0;
#else
  (void)devNullReplacement;
  return ENOSYS;
#endif
}

// Runs in the forked child: only system calls from here on. Every descriptor
// it opens is closed at exec except those moved to 0, 1 and 2.
// With an emulator, `binary` is the emulator and `binaryFd` is handed to it
// open, named in argv as /proc/self/fd/N.
[[noreturn]] void becomeProgram(const SessionOptions& options, const char* binary, int binaryFd,
                                bool emulated, char* const* argv, char* const* envp, int outputPipe,
                                int errorPipe, int inputPipe, int execReport) {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signalNumber : options.blockedSignals) {
    sigaddset(&blocked, signalNumber);
  }
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  // Whatever the test runner ignores, the program starts with the defaults.
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (signalNumber != SIGKILL && signalNumber != SIGSTOP) {
      signal(signalNumber, SIG_DFL);
    }
  }

  if (options.devNullReplacement && ownMountNamespace(options.devNullReplacement->c_str()) != 0) {
    _exit(kChildSetupFailed);
  }

  for (const int signalNumber : options.ignoredSignals) {
    signal(signalNumber, SIG_IGN);
  }
  if (options.fileSizeLimit) {
    const rlimit fileSize{*options.fileSizeLimit, *options.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &fileSize);
  }
  // Signals that dump core (SIGQUIT) leave no core file behind.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);

  const bool withoutTerminal = options.launch == Launch::WithoutTerminal;
  const auto* inputFile = std::get_if<FromFile>(&options.input);
  if (options.nonBlockingTerminal && !withoutTerminal) {
    const int flags = fcntl(0, F_GETFL);
    if (flags < 0 || fcntl(0, F_SETFL, flags | O_NONBLOCK) != 0) {
      _exit(kChildSetupFailed);
    }
  }
  if (withoutTerminal) {
    if (setsid() < 0) {
      _exit(kChildSetupFailed);
    }
    const int input =
        open(inputFile != nullptr ? inputFile->path.c_str() : "/dev/null", O_RDONLY | O_CLOEXEC);
    if (!moveTo(input, 0) || !moveTo(outputPipe, 1) || !moveTo(outputPipe, 2)) {
      _exit(kChildSetupFailed);
    }
  } else if (inputFile != nullptr) {
    const int input = open(inputFile->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (!moveTo(input, 0)) {
      _exit(kChildSetupFailed);
    }
  }
  if (inputPipe >= 0 && !moveTo(inputPipe, 0)) {
    _exit(kChildSetupFailed);
  }
  if (options.standardOutputFile) {
    const int output =
        open(options.standardOutputFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (!moveTo(output, 1)) {
      _exit(kChildSetupFailed);
    }
  }
  if (errorPipe >= 0 && !moveTo(errorPipe, 2)) {
    _exit(kChildSetupFailed);
  }

  if (options.dropPrivileges && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 ||
        setuid(kUnprivilegedId) != 0) {
      _exit(kChildSetupFailed);
    }
  }
  if (options.closeStandardDescriptors) {
    close(0);
    close(1);
    close(2);
  }

  if (emulated) {
    if (binaryFd >= 0 && fcntl(binaryFd, F_SETFD, 0) != 0) {
      _exit(kChildSetupFailed);
    }
    execve(binary, argv, envp);
    reportExecFailure(execReport);
  }
#if defined(__linux__)
  if (binaryFd >= 0) {
    // Opened while still privileged: the unprivileged user may not be able
    // to reach the build tree by its path.
    fexecve(binaryFd, argv, envp);
    reportExecFailure(execReport);
  }
#else
  (void)binaryFd;
#endif
  execve(binary, argv, envp);
  reportExecFailure(execReport);
}

// A status as waitpid() reports it.
ExitStatus exitStatusOf(int status) {
  ExitStatus ended;
  if (WIFEXITED(status)) {
    ended.exited = true;
    ended.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    ended.signal = WTERMSIG(status);
  }
  return ended;
}

}  // namespace

std::string cuepickBinary() {
  const char* fromEnvironment = std::getenv("CUEPICK_BINARY");
  if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
    return CUEPICK_BINARY_PATH;
  }
  const std::filesystem::path binary(fromEnvironment);
  // CTest runs each test in its build folder; the shell's $PWD still names
  // the folder the tests were started in.
  const char* startFolder = std::getenv("PWD");
  if (binary.is_relative() && startFolder != nullptr &&
      std::filesystem::path(startFolder).is_absolute()) {
    return (std::filesystem::path(startFolder) / binary).lexically_normal().string();
  }
  return binary.string();
}

std::optional<std::string> binaryUnavailable() {
  const std::string binary = cuepickBinary();
  if (access(binary.c_str(), F_OK) != 0) {
    return "cannot run " + binary + ": " + std::strerror(errno);
  }
  if (const std::optional<std::string> emulator = cuepickEmulator()) {
    if (access(emulator->c_str(), X_OK) != 0) {
      return "cannot run the emulator " + *emulator + ": " + std::strerror(errno);
    }
    return std::nullopt;
  }
  if (access(binary.c_str(), X_OK) != 0) {
    return "cannot run " + binary + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

std::optional<std::string> mountNamespaceUnavailable() {
  const pid_t probe = fork();
  if (probe < 0) {
    return std::string("fork: ") + std::strerror(errno);
  }
  if (probe == 0) {
    _exit(ownMountNamespace(nullptr));
  }
  int status = 0;
  while (waitpid(probe, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) {
    return "the probe for a mount namespace ended abnormally";
  }
  if (WEXITSTATUS(status) != 0) {
    return std::string("no mount namespace can be made here: ") +
           std::strerror(WEXITSTATUS(status)) + "; this needs root with CAP_SYS_ADMIN";
  }
  return std::nullopt;
}

std::optional<std::string> cuepickEmulator() {
  const char* fromEnvironment = std::getenv("CUEPICK_EMULATOR");
  if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
    return std::nullopt;
  }
  const std::string_view emulator(fromEnvironment);
  const char* path = std::getenv("PATH");
  if (emulator.find('/') != std::string_view::npos || path == nullptr) {
    return std::string(emulator);
  }
  // Found in $PATH here, as a shell would: the program is started with execve.
  for (std::string_view folders(path); !folders.empty();) {
    const std::size_t end = std::min(folders.find(':'), folders.size());
    std::string candidate(folders.substr(0, end));
    candidate += "/";
    candidate += emulator;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return std::string(emulator);
}

#if defined(__linux__)
namespace {

// True when the ELF file's program headers name a dynamic loader.
template <typename Header, typename ProgramHeader>
bool namesLoader(int fd) {
  Header header{};
  if (pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
    return false;
  }
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ProgramHeader entry{};
    const off_t at = static_cast<off_t>(header.e_phoff + i * header.e_phentsize);
    if (pread(fd, &entry, sizeof entry, at) != static_cast<ssize_t>(sizeof entry)) {
      return false;
    }
    if (entry.p_type == PT_INTERP) {
      return true;
    }
  }
  return false;
}

}  // namespace
#endif

bool preloadReachesProgram() {
#if defined(__linux__)
  if (cuepickEmulator()) {
    return false;
  }
  const int fd = open(cuepickBinary().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  unsigned char ident[EI_NIDENT] = {};
  bool dynamic = false;
  if (pread(fd, ident, sizeof ident, 0) == EI_NIDENT && std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
    dynamic = ident[EI_CLASS] == ELFCLASS64 ? namesLoader<Elf64_Ehdr, Elf64_Phdr>(fd)
                                            : namesLoader<Elf32_Ehdr, Elf32_Phdr>(fd);
  }
  close(fd);
  return dynamic;
#else
  // LD_PRELOAD is the ELF dynamic loader's.
  return false;
#endif
}

bool sameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

PtySession::PtySession(SessionOptions options) {
  try {
    start(options);
  } catch (...) {
    // The destructor does not run for an object that was never made.
    for (const int fd : {master_, errorPipe_, inputPipe_}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    throw;
  }
}

std::vector<std::string> PtySession::programEnvironment(const SessionOptions& options) {
  std::vector<std::string> preload = options.preloadLibraries;
  if (const char* everySession = std::getenv("CUEPICK_E2E_PRELOAD");
      everySession != nullptr && *everySession != '\0') {
    preload.emplace_back(everySession);
  }
  // An emulator would load them into itself.
  if (cuepickEmulator()) {
    preload.clear();
  }
  // The locale and the terminal's type are the session's, not the runner's:
  // the locale with the terminal's settings decides the encoding, and a
  // runner started from a pipe may say TERM=dumb. A case sets them where
  // they matter.
  std::vector<std::string> environment;
  std::string preloadVariable = "LD_PRELOAD=";
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    if (entry.starts_with("LANG=") || entry.starts_with("LC_ALL=") ||
        entry.starts_with("LC_CTYPE=") || entry.starts_with("TERM=")) {
      continue;
    }
    if (entry.starts_with(preloadVariable)) {
      if (!cuepickEmulator()) {
        preload.emplace_back(entry.substr(preloadVariable.size()));
      }
    } else {
      environment.emplace_back(entry);
    }
  }
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  for (const std::string_view fallback : {"LANG=C", "TERM=xterm"}) {
    const std::string_view name = fallback.substr(0, fallback.find('=') + 1);
    if (std::ranges::none_of(options.environment,
                             [&](const std::string& v) { return v.starts_with(name); })) {
      environment.emplace_back(fallback);
    }
  }
  if (!preload.empty()) {
    for (std::size_t i = 0; i < preload.size(); ++i) {
      preloadVariable += (i == 0 ? "" : ":") + preload[i];
    }
    environment.push_back(preloadVariable);
  }
  return environment;
}

void PtySession::start(const SessionOptions& options) {
  std::string binary = cuepickBinary();
  const std::optional<std::string> emulator = cuepickEmulator();
  int binaryFd = -1;
  std::vector<std::string> words{"cuepick"};
  if (emulator) {
    // The emulator opens the binary once privileges are dropped; given this
    // descriptor, it needs no path the unprivileged user may be unable to reach.
    binaryFd = options.dropPrivileges ? open(binary.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    words = {*emulator, binaryFd >= 0 ? "/proc/self/fd/" + std::to_string(binaryFd) : binary};
    binary = *emulator;
  }
  if (options.launch == Launch::AsShellJob || options.launch == Launch::AsBackgroundJob ||
      options.launch == Launch::InCommandShell) {
    const char* script =
        "set -m; \"$0\" \"$@\"; echo \"job stopped $?\"; read line; "
        "fg >/dev/null; echo \"job ended $?\"";
    if (options.launch == Launch::AsBackgroundJob) {
      script =
          "set -m; \"$0\" \"$@\" & echo \"job started $!\"; wait $!; "
          "echo \"job stopped $?\"; read line";
    } else if (options.launch == Launch::InCommandShell) {
      // bash expands aliases outside an interactive shell only when asked,
      // and leaves a loop whose job stops: the function calls itself, with
      // the program's arguments.
      script =
          "set -m; if command -v shopt >/dev/null; then shopt -s expand_aliases; fi; "
          "alias cuepick='\"$0\" \"$@\"'; "
          "next() { IFS= read -r line || exit; eval \"$line\"; echo \"command ended $?\"; "
          "next \"$@\"; }; next \"$@\"";
    }
    // The shell runs the program (or the emulator with it) as words[3] on.
    words.insert(words.begin(), {"sh", "-c", script});
    words[3] = binary;
    binary = options.shell;
  }
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> environment = programEnvironment(options);
  std::vector<char*> envp;
  for (std::string& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);

  int terminal = -1;  // the program's side of the terminal
  int outputPipe[2] = {-1, -1};
  int errorPipe[2] = {-1, -1};
  int inputPipe[2] = {-1, -1};
  int execReport[2] = {-1, -1};
  // The program's ends and the binary, closed once it runs or could not start.
  const auto closeChildEnds = [&] {
    for (const int fd :
         {terminal, outputPipe[1], errorPipe[1], inputPipe[0], binaryFd, execReport[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  };
  const auto fail = [&](const char* what) {
    const int error = errno;
    closeChildEnds();
    throw std::system_error(error, std::generic_category(), what);
  };
  if (options.launch == Launch::WithoutTerminal) {
    if (pipe(outputPipe) != 0) {
      fail("pipe for the program's output");
    }
    master_ = outputPipe[0];
    setCloseOnExec(outputPipe[1]);
  } else {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (const int error = openPseudoTerminal(master_, terminal, size); error != 0) {
      errno = error;
      fail("a pseudo-terminal");
    }
    if (options.terminalSetup) {
      termios settings{};
      tcgetattr(terminal, &settings);
      options.terminalSetup(settings);
      tcsetattr(terminal, TCSANOW, &settings);
    }
    tcgetattr(terminal, &initialSettings_);
  }
  setCloseOnExec(master_);

  if (options.captureStandardError) {
    if (pipe(errorPipe) != 0) {
      fail("pipe for standard error");
    }
    errorPipe_ = errorPipe[0];
    setCloseOnExec(errorPipe_);
    setCloseOnExec(errorPipe[1]);
  }
  // With SIGCHLD ignored (inherited from whoever started the tests) the
  // program's end could not be waited for.
  struct sigaction childAction {};
  if (sigaction(SIGCHLD, nullptr, &childAction) == 0 && childAction.sa_handler == SIG_IGN) {
    signal(SIGCHLD, SIG_DFL);
  }
  if (std::holds_alternative<FromNonBlockingPipe>(options.input)) {
    if (pipe(inputPipe) != 0) {
      fail("pipe for standard input");
    }
    inputPipe_ = inputPipe[1];
    setCloseOnExec(inputPipe[0]);
    setCloseOnExec(inputPipe_);
    // On the program's end: the flag belongs to the open file it inherits.
    setNonBlocking(inputPipe[0]);
  }
  if (!emulator && options.dropPrivileges) {
    binaryFd = open(binary.c_str(), O_RDONLY | O_CLOEXEC);
  }

  if (pipe(execReport) != 0) {
    fail("pipe for the exec report");
  }
  setCloseOnExec(execReport[0]);
  setCloseOnExec(execReport[1]);

  pid_ = fork();
  if (pid_ < 0) {
    const int error = errno;
    close(execReport[0]);
    errno = error;
    fail("fork");
  }
  if (pid_ == 0) {
    if (terminal >= 0 && !takeTerminal(terminal)) {
      _exit(kChildSetupFailed);
    }
    becomeProgram(options, binary.c_str(), binaryFd, emulator.has_value(), argv.data(), envp.data(),
                  outputPipe[1], errorPipe[1], inputPipe[0], execReport[1]);
  }

  closeChildEnds();
  int execError = 0;
  ssize_t got = 0;
  do {
    got = ::read(execReport[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(execReport[0]);
  if (got == static_cast<ssize_t>(sizeof execError)) {
    reap(0);
    throw std::system_error(execError, std::generic_category(), "cannot run " + binary);
  }
  setNonBlocking(master_);
  if (errorPipe_ >= 0) {
    setNonBlocking(errorPipe_);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    reap(0);
  }
  for (const int fd : {master_, errorPipe_, inputPipe_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

bool PtySession::type(std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + kWaitLimit;
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno != EAGAIN) {
      return false;
    }
    // The terminal's input queue is full: let the program read on, and keep
    // its output flowing meanwhile.
    if (Clock::now() >= deadline) {
      return false;
    }
    pollfd ready{master_, POLLOUT, 0};
    poll(&ready, 1, static_cast<int>(kLookInterval.count()));
    pump();
  }
  return true;
}

bool PtySession::feedStandardInput(std::string_view bytes) {
  while (!bytes.empty() && inputPipe_ >= 0) {
    const ssize_t written = ::write(inputPipe_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return bytes.empty();
}

bool PtySession::pump(std::chrono::milliseconds wait) {
  if (errorPipe_ >= 0 && !drain(errorPipe_, errorOutput_, nullptr)) {
    close(errorPipe_);
    errorPipe_ = -1;
  }
  if (master_ < 0 || outputEnded_) {
    return false;
  }
  if (transcript_.size() >= kOutputLimit) {
    poll(nullptr, 0, static_cast<int>(wait.count()));
    return true;
  }
  pollfd ready{master_, POLLIN, 0};
  int result = 0;
  do {
    result = poll(&ready, 1, static_cast<int>(wait.count()));
  } while (result < 0 && errno == EINTR);
  if (result > 0 && !drain(master_, transcript_, &screen_)) {
    outputEnded_ = true;
  }
  return !outputEnded_;
}

bool PtySession::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    pump();
    if (done()) {
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    const auto step =
        std::min(kLookInterval, std::chrono::milliseconds(millisecondsUntil(deadline)));
    if (outputEnded_ || master_ < 0) {
      poll(nullptr, 0, static_cast<int>(step.count()));
    } else {
      pump(step);
    }
  }
}

bool PtySession::waitForText(std::string_view text, std::chrono::milliseconds limit) {
  return waitUntil([&] { return screen_.contains(text); }, limit);
}

bool PtySession::waitForOutput(std::string_view text, std::size_t from,
                               std::chrono::milliseconds limit) {
  return waitUntil(
      [&] {
        return from <= transcript_.size() && transcript_.find(text, from) != std::string::npos;
      },
      limit);
}

bool PtySession::waitForRawMode(std::chrono::milliseconds limit) {
  return waitUntil([&] { return rawMode(terminalSettings()); }, limit);
}

bool PtySession::waitForLineMode(std::chrono::milliseconds limit) {
  return waitUntil([&] { return lineMode(terminalSettings()); }, limit);
}

std::optional<ExitStatus> PtySession::waitForExit(std::chrono::milliseconds limit) {
  waitUntil([&] { return status_ || reap(WNOHANG); }, limit);
  // Whatever the program wrote last is still in the terminal's buffer.
  pump();
  return status_;
}

bool PtySession::reap(int flags) {
  if (pid_ <= 0) {
    return false;
  }
  int status = 0;
  pid_t result = 0;
  do {
    result = waitpid(pid_, &status, flags);
  } while (result < 0 && errno == EINTR);
  if (result != pid_) {
    return false;
  }
  status_ = exitStatusOf(status);
  return true;
}

void PtySession::sendSignal(int signalNumber) {
  if (pid_ > 0 && !status_) {
    kill(pid_, signalNumber);
  }
}

void PtySession::signalForegroundJob(int signalNumber) {
  const pid_t job = foregroundJob();
  if (job > 0) {
    kill(-job, signalNumber);
  }
}

pid_t PtySession::foregroundJob() const {
  return master_ >= 0 ? tcgetpgrp(master_) : -1;
}

void PtySession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  pump();  // what was written for the old size lands there first
  screen_.resize(rows, columns);
  if (master_ >= 0) {
    ioctl(master_, TIOCSWINSZ, &size);
  }
}

void PtySession::hangUp() {
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
}

termios PtySession::terminalSettings() const {
  termios settings{};
  tcgetattr(master_, &settings);
  return settings;
}

void PtySession::setTerminalSettings(const termios& settings) {
  tcsetattr(master_, TCSANOW, &settings);
}

namespace {

// The fields of /proc/PID/stat after the command name, which is in
// parentheses and may hold blanks: the state first.
std::vector<std::string> processFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::vector<std::string> fields;
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) {
    return fields;
  }
  std::istringstream rest(line.substr(nameEnd + 1));
  for (std::string field; rest >> field;) {
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

char processState(pid_t pid) {
  const std::vector<std::string> fields = processFields(pid);
  return fields.empty() ? '\0' : fields[0][0];
}

std::optional<ExitStatus> endedProcessStatus(pid_t pid) {
  // The exit code field (the 52nd) holds the status as waitpid reports it.
  constexpr std::size_t kExitCodeField = 52 - 3;
  const std::vector<std::string> fields = processFields(pid);
  if (fields.size() <= kExitCodeField || fields[0] != "Z") {
    return std::nullopt;
  }
  const int status = std::stoi(fields[kExitCodeField]);
  return exitStatusOf(status);
}

std::string PtySession::errorOutput() {
  pump();
  return errorOutput_;
}

}  // namespace cuepick::e2e
