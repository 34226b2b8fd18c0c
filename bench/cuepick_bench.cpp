// Drives the real cuepick through a pseudo-terminal as a user would (a menu
// letter, two hex digits and Enter, over and over) and reports, in one run:
// the per-patch turnaround, the same patches done with one dd run each,
// start-up against `true`, an empty against a 4 GiB sparse ROM image, the
// system calls on the ROM image's descriptor, those of the dialogue (to the
// first menu, per key, per patch), the peak resident memory, and the line
// editing at the prompt (a paste, a key in the middle of a long line) beside
// bash's readline.
//
// The counted figures (system calls, memory, the bytes of a key in the
// middle of a long line) are checked against their targets, ceilings but for
// the calls on the ROM image, and a miss fails the run; with --short only
// those are measured, for CI. The times are reported
// with their targets but never fail the run: these machines are noisy. A
// figure shown for comparison has no target. With --editing only the line
// editing is measured.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue.hpp"
#include "music_slots.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

using cuepick::dialogue::kMenuText;
using cuepick::dialogue::kPromptText;
using cuepick::dialogue::kQuitText;
constexpr const auto& kSlots = cuepick::kMusicSlots;
constexpr std::string_view kClear = "\x1b[H\x1b[2J";

// A text as the terminal shows it: each \n as \r\n.
std::string onTerminal(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    shown += c == '\n' ? "\r\n" : std::string(1, c);
  }
  return shown;
}
const std::string kMenuOnTerminal = onTerminal(kMenuText);
const std::string kPromptOnTerminal = onTerminal(kPromptText);

constexpr auto kWaitLimit = std::chrono::seconds(10);

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

std::string errnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::vector<char*> nullTerminated(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& text : strings) {
    pointers.push_back(const_cast<char*>(text.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

// One program on its own pseudo-terminal, which is its controlling terminal,
// its standard input and its standard output; it runs in `environment`, or
// in this program's own when that is empty.
class PtySession {
 public:
  explicit PtySession(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment = {}) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    std::vector<char*> args = nullTerminated(argv);
    std::vector<char*> variables = nullTerminated(environment);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      fail(errnoText("forkpty"));
    }
    if (pid_ == 0) {
      execve(args[0], args.data(), environment.empty() ? environ : variables.data());
      _exit(127);
    }
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession() {
    if (master_ >= 0) {
      close(master_);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void type(std::string_view keys) {
    while (!keys.empty()) {
      const ssize_t written = write(master_, keys.data(), keys.size());
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written <= 0) {
        fail(errnoText("writing to the terminal"));
      }
      keys.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Writes `text` in one write where the terminal takes it whole, as a paste
  // comes; what does not fit follows as room frees up. Meanwhile the screen
  // output is read, so that neither side waits on the other's full buffer.
  void paste(std::string_view text) {
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
      fail(errnoText("making the terminal's writes nonblocking"));
    }
    bool writable = true;
    while (!text.empty()) {
      if (writable) {
        const ssize_t written = write(master_, text.data(), text.size());
        if (written > 0) {
          text.remove_prefix(static_cast<std::size_t>(written));
          continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
          fail(errnoText("writing to the terminal"));
        }
        writable = written < 0 && errno == EINTR;
        continue;
      }
      pollfd terminal{master_, POLLIN | POLLOUT, 0};
      const int ready =
          poll(&terminal, 1, static_cast<int>(std::chrono::milliseconds(kWaitLimit).count()));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready < 0) {
        fail(errnoText("waiting on the terminal"));
      }
      if (ready == 0) {
        fail("the program took no input for " + std::to_string(kWaitLimit.count()) + " s");
      }
      writable = (terminal.revents & POLLOUT) != 0;
      if ((terminal.revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readSome()) {
        fail("the program closed its terminal during a paste");
      }
    }
    fcntl(master_, F_SETFL, flags);
  }

  // Reads the screen output until `text` has appeared after what earlier
  // waits found, and returns what came before it. A long paste may take
  // longer to answer than `limit`, the wait for a key.
  std::string waitFor(std::string_view text, std::chrono::seconds limit = kWaitLimit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      const std::size_t found = output_.find(text, scanned_);
      if (found != std::string::npos) {
        std::string before = output_.substr(0, found);
        output_.erase(0, found + text.size());
        scanned_ = 0;
        return before;
      }
      scanned_ = output_.size() > text.size() ? output_.size() - text.size() : 0;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd readable{master_, POLLIN, 0};
      const int ready = poll(&readable, 1, static_cast<int>(std::max<long>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready <= 0) {
        fail("timed out waiting for \"" + printable(text) + "\"; the screen ends with \"" +
             printable(output_.substr(output_.size() > 200 ? output_.size() - 200 : 0)) + "\"");
      }
      if (!readSome()) {
        fail("the program closed its terminal while \"" + printable(text) + "\" was awaited");
      }
    }
  }

  // Reads the screen output until the program has written nothing for
  // `quiet`, and returns how many bytes it wrote since the last wait. Its
  // first byte must come within the wait for a key.
  std::size_t bytesUntilQuiet(std::chrono::milliseconds quiet) {
    output_.clear();
    scanned_ = 0;
    for (;;) {
      const std::chrono::milliseconds wait =
          output_.empty() ? std::chrono::milliseconds(kWaitLimit) : quiet;
      pollfd readable{master_, POLLIN, 0};
      const int ready = poll(&readable, 1, static_cast<int>(wait.count()));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready == 0 && !output_.empty()) {
        const std::size_t written = output_.size();
        output_.clear();
        return written;
      }
      if (ready <= 0) {
        fail("the program wrote nothing to its terminal");
      }
      if (!readSome()) {
        fail("the program closed its terminal");
      }
    }
  }

  // Waits for the program to end and returns its wait status.
  int finish() {
    // Whatever it still writes is read, so it never blocks on a full terminal.
    std::array<char, 4096> chunk{};
    while (read(master_, chunk.data(), chunk.size()) > 0) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  // Ends the program by hanging up its terminal.
  void hangUp() {
    close(master_);
    master_ = -1;
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  static std::string printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
      if (c == '\x1b') {
        shown += "\\e";
      } else if (c == '\r') {
        shown += "\\r";
      } else if (c == '\n') {
        shown += "\\n";
      } else {
        shown += c;
      }
    }
    return shown;
  }

 private:
  // Appends one read of the screen output; false when the terminal is closed.
  bool readSome() {
    std::array<char, 65536> chunk{};
    for (;;) {
      const ssize_t got = read(master_, chunk.data(), chunk.size());
      if (got > 0) {
        output_.append(chunk.data(), static_cast<std::size_t>(got));
        return true;
      }
      if (got < 0 && errno == EINTR) {
        continue;
      }
      // Nothing yet where the terminal does not block (during a paste).
      return got < 0 && errno == EAGAIN;
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  std::size_t scanned_ = 0;
};

std::string hexByte(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[(value >> 4) & 15U], kDigits[value & 15U]};
}

std::uint8_t valueOfPatch(std::size_t i) {
  return static_cast<std::uint8_t>((i * 37 + 11) & 0xFFU);
}

int readByteAt(int fd, std::uint32_t offset) {
  unsigned char byte = 0;
  if (pread(fd, &byte, 1, offset) != 1) {
    return -1;
  }
  return byte;
}

struct SessionTimes {
  std::vector<double> turnaroundMicros;  // per patch
  double wholeSessionMicros = 0;         // from the start to the end of the program
};

// Starts `argv` (which runs cuepick on `rom`), patches `patches` times and
// quits with Z. Every patch is checked in the file.
SessionTimes runSession(const std::vector<std::string>& argv, const std::string& rom,
                        std::size_t patches, bool checkFile = true) {
  const int check = open(rom.c_str(), O_RDONLY | O_CLOEXEC);
  if (check < 0) {
    fail(errnoText("opening " + rom));
  }
  SessionTimes times;
  times.turnaroundMicros.reserve(patches);
  const auto start = Clock::now();
  {
    PtySession session(argv);
    session.waitFor(kMenuOnTerminal);
    for (std::size_t i = 0; i < patches; ++i) {
      const auto& [letter, label, offset] = kSlots[i % kSlots.size()];
      const std::uint8_t value = valueOfPatch(i);
      session.type(std::string_view(&letter, 1));
      session.waitFor(kPromptOnTerminal);

      const auto enter = Clock::now();
      session.type(hexByte(value) + "\r");
      session.waitFor(kClear);
      session.waitFor(kMenuOnTerminal);
      const int inFile = readByteAt(check, offset);
      const auto drawn = Clock::now();

      if (checkFile && inFile != value) {
        fail("patch " + std::to_string(i) + ": the file holds " + std::to_string(inFile) + " at " +
             std::to_string(offset) + ", not " + std::to_string(value));
      }
      times.turnaroundMicros.push_back(Micros(drawn - enter).count());
    }
    session.type("z");
    session.waitFor(kQuitText);
    session.type("x");
    const int status = session.finish();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fail("the session did not end with status 0 (wait status " + std::to_string(status) + ")");
    }
  }
  times.wholeSessionMicros = Micros(Clock::now() - start).count();
  close(check);
  return times;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

double median(std::vector<double> values) {
  return percentile(std::move(values), 0.5);
}

// The same patches, each with one `dd bs=1 seek=OFFSET conv=notrunc,fdatasync`
// run fed its byte through a pipe: like cuepick, dd has the byte on the disk
// before it ends.
double ddMicros(const std::string& rom, std::size_t patches) {
  const auto start = Clock::now();
  for (std::size_t i = 0; i < patches; ++i) {
    const std::uint32_t offset = kSlots[i % kSlots.size()].offset;
    const std::uint8_t value = valueOfPatch(i);
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0 || write(pipeEnds[1], &value, 1) != 1) {
      fail(errnoText("pipe"));
    }
    close(pipeEnds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    std::vector<std::string> argv{"dd",
                                  "of=" + rom,
                                  "bs=1",
                                  "seek=" + std::to_string(offset),
                                  "conv=notrunc,fdatasync",
                                  "status=none"};
    std::vector<char*> args;
    for (std::string& arg : argv) {
      args.push_back(arg.data());
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "dd", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (spawned != 0) {
      fail("cannot start dd: " + std::string(std::strerror(spawned)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fail("dd failed");
    }
  }
  const double total = Micros(Clock::now() - start).count();
  const int check = open(rom.c_str(), O_RDONLY | O_CLOEXEC);
  for (std::size_t i = patches >= kSlots.size() ? patches - kSlots.size() : 0; i < patches; ++i) {
    if (readByteAt(check, kSlots[i % kSlots.size()].offset) != valueOfPatch(i)) {
      fail("dd did not leave the expected bytes");
    }
  }
  close(check);
  return total;
}

// The floor that start-up is measured against.
std::string trueProgram() {
  return std::filesystem::exists("/usr/bin/true") ? "/usr/bin/true" : "/bin/true";
}

struct StartTimes {
  double cuepickMicros;
  double trueMicros;
};

// Start to the first menu fully drawn, against `true` started the same way
// and run to its end; alternated so both see the same machine.
StartTimes startTimes(const std::string& cuepick, const std::string& rom, int runs) {
  std::vector<double> cuepickRuns;
  std::vector<double> trueRuns;
  const std::string truePath = trueProgram();
  for (int i = 0; i < runs; ++i) {
    {
      const auto start = Clock::now();
      PtySession session({truePath});
      session.finish();
      trueRuns.push_back(Micros(Clock::now() - start).count());
    }
    {
      const auto start = Clock::now();
      PtySession session({cuepick, rom});
      session.waitFor(kMenuOnTerminal);
      cuepickRuns.push_back(Micros(Clock::now() - start).count());
      session.hangUp();
    }
  }
  return {median(cuepickRuns), median(trueRuns)};
}

// A program started with posix_spawn in a session of its own (so without a
// terminal), its standard output a pipe; returns when `until` has appeared
// in its output (or, when `until` is empty, when it has ended).
double spawnMicros(const std::vector<std::string>& argv, std::string_view until) {
  std::array<int, 2> out{};
  if (pipe2(out.data(), O_CLOEXEC) != 0) {
    fail(errnoText("pipe"));
  }
  const auto start = Clock::now();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Without a terminal cuepick says on standard error that no key can come.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  if (spawned != 0) {
    fail("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }
  std::string seen;
  std::array<char, 4096> chunk{};
  double micros = -1;
  for (;;) {
    if (!until.empty() && seen.find(until) != std::string::npos) {
      micros = Micros(Clock::now() - start).count();
      break;
    }
    const ssize_t got = read(out[0], chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    seen.append(chunk.data(), static_cast<std::size_t>(got));
  }
  close(out[0]);
  waitpid(pid, nullptr, 0);
  if (until.empty()) {
    micros = Micros(Clock::now() - start).count();
  }
  if (micros < 0) {
    fail(argv[0] + " ended before it showed \"" + PtySession::printable(until) + "\"");
  }
  return micros;
}

StartTimes startTimesWithoutTerminal(const std::string& cuepick, const std::string& rom, int runs) {
  std::vector<double> cuepickRuns;
  std::vector<double> trueRuns;
  const std::string truePath = trueProgram();
  for (int i = 0; i < runs; ++i) {
    trueRuns.push_back(spawnMicros({truePath}, ""));
    cuepickRuns.push_back(spawnMicros({cuepick, rom}, kMenuText));
  }
  return {median(cuepickRuns), median(trueRuns)};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RomCalls {
  std::size_t writes = 0;
  std::size_t syncs = 0;
  std::size_t reads = 0;
  std::size_t others = 0;  // any other call on the descriptor after the open
  std::size_t all = 0;     // every system call of the process after the open
  std::string names;       // the calls on the descriptor, e.g. "pwrite64"
};

// Counts the system calls strace saw on the descriptor the ROM image was
// opened on, from its open to its close.
RomCalls romCallsFromTrace(const std::string& trace, const std::string& rom) {
  std::istringstream lines(trace);
  std::string line;
  const std::regex openLine("openat\\([^,]+, \"" + rom + "\", [^)]*\\) = (\\d+)");
  const std::regex callLine("^(?:\\d+ +)?(\\w+)\\((\\d+)[,)]");
  const std::regex anyCall("^(?:\\d+ +)?\\w+\\(");
  // select()'s first argument is a count of descriptors, not one of them:
  // the ROM counts only when it is in one of the sets.
  const std::regex selectLine(
      "^(?:\\d+ +)?(\\w*select\\w*)\\(\\d+, (\\[[^\\]]*\\]|NULL), (\\[[^\\]]*\\]|NULL), "
      "(\\[[^\\]]*\\]|NULL)");
  std::optional<std::string> fd;
  RomCalls calls;
  std::vector<std::string> seen;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!fd) {
      if (std::regex_search(line, match, openLine)) {
        fd = match[1];
      }
      continue;
    }
    if (std::regex_search(line, anyCall)) {
      ++calls.all;
    }
    std::string name;
    if (std::regex_search(line, match, selectLine)) {
      const std::regex inASet("[\\[ ]" + *fd + "[\\] ]");
      const std::string sets = match[2].str() + match[3].str() + match[4].str();
      if (!std::regex_search(sets, inASet)) {
        continue;
      }
      name = match[1];
    } else if (std::regex_search(line, match, callLine) && match[2] == *fd) {
      name = match[1];
    } else {
      continue;
    }
    if (name == "close") {
      break;
    }
    if (name.find("write") != std::string::npos) {
      ++calls.writes;
    } else if (name.find("sync") != std::string::npos) {
      ++calls.syncs;
    } else if (name.find("read") != std::string::npos) {
      ++calls.reads;
    } else {
      ++calls.others;
    }
    if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
      seen.push_back(name);
      calls.names += (calls.names.empty() ? "" : ", ") + name;
    }
  }
  if (!fd) {
    fail("strace shows no open of " + rom);
  }
  return calls;
}

// The system calls of the dialogue on its terminal, counted in a trace of a
// session that patched `patches` times.
struct DialogueCalls {
  std::size_t toFirstMenu = 0;  // from the exec to the first menu's write, both counted
  std::size_t promptKeys = 0;   // keys after an entry's first, each from the read before it
  std::size_t promptKeyCalls = 0;
  std::size_t mostForAKey = 0;
  std::size_t patches = 0;  // patches followed by another, each from its letter's read on
  std::size_t patchCalls = 0;
  std::size_t mostForAPatch = 0;
};

DialogueCalls dialogueCallsFromTrace(const std::string& trace) {
  std::istringstream lines(trace);
  std::string line;
  const std::regex anyCall("^(?:\\d+ +)?\\w+\\(");
  const std::regex ttyOpen("openat\\([^,]+, \"/dev/tty\", [^)]*\\) = (\\d+)");
  DialogueCalls calls;
  std::optional<std::string> tty;
  std::optional<std::regex> keyRead;
  bool menuShown = false;
  // Within a patch: the keys read since its letter, where it started and
  // where its last key at the prompt was read.
  std::size_t keysRead = 0;
  std::size_t patchStart = 0;
  std::size_t keyStart = 0;
  std::size_t count = 0;
  const auto countKey = [&] {
    const std::size_t spent = count - keyStart;
    ++calls.promptKeys;
    calls.promptKeyCalls += spent;
    calls.mostForAKey = std::max(calls.mostForAKey, spent);
    keyStart = count;
  };
  while (std::getline(lines, line)) {
    if (!std::regex_search(line, anyCall)) {
      continue;
    }
    ++count;
    std::smatch match;
    if (!tty && std::regex_search(line, match, ttyOpen)) {
      tty = match[1];
      keyRead.emplace("^(?:\\d+ +)?read\\(" + *tty + ", \"[^\"]*\", 1\\) += 1");
    }
    if (!menuShown) {
      if (line.find("write(1, \"Choose what") != std::string::npos) {
        menuShown = true;
        calls.toFirstMenu = count;
      }
      continue;
    }
    if (!keyRead || !std::regex_search(line, *keyRead)) {
      continue;
    }
    // Each patch reads its letter, two digits and Enter: a digit's calls run
    // from its read to the next key's.
    switch (keysRead++ % 4) {
      case 0:
        if (keysRead > 1) {
          ++calls.patches;
          calls.patchCalls += count - patchStart;
          calls.mostForAPatch = std::max(calls.mostForAPatch, count - patchStart);
        }
        patchStart = count;
        break;
      case 1:
        keyStart = count;
        break;
      default:
        countKey();
        break;
    }
  }
  if (!menuShown) {
    fail("strace shows no menu written");
  }
  return calls;
}

std::optional<std::string> findProgram(const std::string& name,
                                       std::initializer_list<const char*> places) {
  for (const char* place : places) {
    if (access(place, X_OK) == 0) {
      return place;
    }
  }
  (void)name;
  return std::nullopt;
}

void makeRom(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ftruncate(fd, size) != 0) {
    fail(errnoText("making " + path));
  }
  close(fd);
}

// The floor of the figures above: the same dialogue through the same
// terminal by a program that does nothing else (raw mode for the whole run,
// the entry read and echoed byte by byte up to Enter, the texts cuepick
// shows), patching nothing but writing and syncing one byte of `scratchPath`
// per entry, as each patch costs.
int idleDialogue(const char* scratchPath) {
  const int scratch = open(scratchPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (scratch < 0) {
    return 1;
  }
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    return 1;
  }
  termios rawMode = saved;
  rawMode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  rawMode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | INPCK);
  rawMode.c_cc[VMIN] = 1;
  rawMode.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &rawMode);
  const auto finish = [&saved](int status) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return status;
  };
  // As cuepick writes them: the terminal turns each \n into \r\n.
  const std::string menu(kMenuText);
  const std::string prompt = std::string(kClear) + std::string(kPromptText);
  const std::string cleared = std::string(kClear) + menu;
  std::string_view next = menu;
  for (;;) {
    if (write(STDOUT_FILENO, next.data(), next.size()) < 0) {
      return finish(1);
    }
    char key = 0;
    if (read(STDIN_FILENO, &key, 1) != 1) {
      return finish(1);
    }
    if (key == 'z') {
      static_cast<void>(write(STDOUT_FILENO, kQuitText.data(), kQuitText.size()));
      static_cast<void>(read(STDIN_FILENO, &key, 1));
      return finish(0);
    }
    if (write(STDOUT_FILENO, prompt.data(), prompt.size()) < 0) {
      return finish(1);
    }
    for (;;) {
      if (read(STDIN_FILENO, &key, 1) != 1) {
        return finish(1);
      }
      const bool enter = key == '\r' || key == '\n';
      if (write(STDOUT_FILENO, enter ? "\n" : &key, 1) < 0) {
        return finish(1);
      }
      if (enter) {
        break;
      }
    }
    if (pwrite(scratch, &key, 1, 0) != 1 || fdatasync(scratch) != 0) {
      return finish(1);
    }
    next = cleared;
  }
}

struct Options {
  std::string cuepick;
  std::size_t patches = 1000;
  int startRuns = 200;
  bool shortMode = false;
  bool editingOnly = false;
};

constexpr const char* kUsage =
    "usage: cuepick_bench [--short | --editing] [--patches N] [--start-runs N] path/to/cuepick";

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--short") {
      options.shortMode = true;
    } else if (arg == "--editing") {
      options.editingOnly = true;
    } else if (arg == "--patches" && i + 1 < argc) {
      options.patches = std::stoul(argv[++i]);
    } else if (arg == "--start-runs" && i + 1 < argc) {
      options.startRuns = std::stoi(argv[++i]);
    } else if (options.cuepick.empty() && !arg.starts_with("--")) {
      options.cuepick = std::filesystem::absolute(arg).string();
    } else {
      fail(kUsage);
    }
  }
  if (options.cuepick.empty()) {
    fail(kUsage);
  }
  if (options.shortMode && options.patches == 1000) {
    options.patches = 50;
  }
  return options;
}

std::string fixed(double value, int decimals) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}

// One line of the report.
struct Row {
  std::string measure;
  std::string figure;
  std::string target;       // empty for a figure shown for comparison only
  std::optional<bool> met;  // nothing without a target
  bool counted = false;     // a system call count or memory: a miss fails the run
};

// Everything the rows are measured on.
struct Bench {
  const Options& options;
  std::filesystem::path scratch;
  std::string rom;                  // a ROM image of a usual size
  std::string self;                 // this program, which also plays the floor's dialogue
  std::optional<std::string> bash;  // for readline's figures beside the editor's

  std::vector<std::string> idleDialogue() const {
    return {self, "--idle-dialogue", (scratch / "idle.bin").string()};
  }
};

// What the rows of the patch session share: cuepick's session, the floor's
// and the same patches done with dd.
struct PatchRuns {
  SessionTimes cuepick;
  SessionTimes floor;
  double ddMicros = 0;
};

PatchRuns patchRuns(const Bench& bench) {
  PatchRuns runs;
  runs.cuepick = runSession({bench.options.cuepick, bench.rom}, bench.rom, bench.options.patches);
  runs.floor = runSession(bench.idleDialogue(), bench.rom, bench.options.patches, false);
  const std::string ddRom = (bench.scratch / "dd.smc").string();
  makeRom(ddRom, 4 << 20);
  runs.ddMicros = ddMicros(ddRom, bench.options.patches);
  return runs;
}

// Each patch waits for its byte to reach the disk, which costs what the disk
// takes: the targets are what cuepick adds to the floor that syncs too.
Row turnaroundRow(const PatchRuns& runs) {
  const double med = median(runs.cuepick.turnaroundMicros);
  const double p99 = percentile(runs.cuepick.turnaroundMicros, 0.99);
  const double floorMed = median(runs.floor.turnaroundMicros);
  const double floorP99 = percentile(runs.floor.turnaroundMicros, 0.99);
  return {"per-patch turnaround, 4 MiB ROM",
          "median " + fixed(med, 0) + " us, p99 " + fixed(p99, 0) + " us", "floor+200 us, 1 ms",
          med <= floorMed + 200 && p99 <= floorP99 + 1000};
}

// Against the floor in alternated rounds, so a slow spell of the machine hits
// both alike.
Row floorRow(const Bench& bench, const PatchRuns& runs) {
  std::vector<double> cuepickRounds;
  std::vector<double> floorRounds;
  for (int round = 0; round < 4; ++round) {
    const auto c =
        runSession({bench.options.cuepick, bench.rom}, bench.rom, bench.options.patches / 4);
    const auto f = runSession(bench.idleDialogue(), bench.rom, bench.options.patches / 4, false);
    cuepickRounds.insert(cuepickRounds.end(), c.turnaroundMicros.begin(), c.turnaroundMicros.end());
    floorRounds.insert(floorRounds.end(), f.turnaroundMicros.begin(), f.turnaroundMicros.end());
  }
  const double ratio = median(cuepickRounds) / median(floorRounds);
  return {"  floor: the dialogue, a byte synced",
          "median " + fixed(median(runs.floor.turnaroundMicros), 0) + " us, p99 " +
              fixed(percentile(runs.floor.turnaroundMicros, 0.99), 0) +
              " us; alternated: cuepick " + fixed(ratio, 2) + "x",
          "<= 1.2", ratio <= 1.2};
}

// For comparison: a dd run per patch costs a process start each, which no
// dialogue through a terminal can match.
Row ddRow(const PatchRuns& runs, std::size_t patches) {
  double total = 0;
  for (const double micros : runs.cuepick.turnaroundMicros) {
    total += micros;
  }
  return {std::to_string(patches) + " patches (Enter to menu) vs dd",
          fixed(total / 1000, 1) + " ms vs " + fixed(runs.ddMicros / 1000, 1) + " ms, ratio " +
              fixed(total / runs.ddMicros, 3),
          "", std::nullopt};
}

Row wholeSessionRow(const PatchRuns& runs) {
  return {"  whole session (keys, prompts) vs dd",
          fixed(runs.cuepick.wholeSessionMicros / 1000, 1) + " ms, ratio " +
              fixed(runs.cuepick.wholeSessionMicros / runs.ddMicros, 3) + "; floor " +
              fixed(runs.floor.wholeSessionMicros / runs.ddMicros, 3),
          "", std::nullopt};
}

// Start-up against starting `true`, as measured one way or the other.
Row startRatioRow(std::string measure, const StartTimes& start) {
  const double ratio = start.cuepickMicros / start.trueMicros;
  return {std::move(measure),
          fixed(start.cuepickMicros, 0) + " us vs " + fixed(start.trueMicros, 0) + " us, ratio " +
              fixed(ratio, 2),
          "<= 1.1", ratio <= 1.1};
}

Row startRow(const Bench& bench) {
  return startRatioRow("start to first menu vs `true`, pty",
                       startTimes(bench.options.cuepick, bench.rom, bench.options.startRuns));
}

// Without the cost of a new terminal, which both pay in startRow.
Row startWithoutTerminalRow(const Bench& bench) {
  return startRatioRow(
      "  the same, no terminal, output a pipe",
      startTimesWithoutTerminal(bench.options.cuepick, bench.rom, bench.options.startRuns));
}

// Alternated halves, so a slow spell of the machine hits both.
Row romSizeRow(const Bench& bench) {
  const std::string emptyRom = (bench.scratch / "empty.smc").string();
  const std::string hugeRom = (bench.scratch / "huge.smc").string();
  makeRom(emptyRom, 0);
  makeRom(hugeRom, off_t{4} << 30);
  std::vector<double> empty;
  std::vector<double> huge;
  for (int round = 0; round < 2; ++round) {
    const auto e =
        runSession({bench.options.cuepick, emptyRom}, emptyRom, bench.options.patches / 2);
    const auto h = runSession({bench.options.cuepick, hugeRom}, hugeRom, bench.options.patches / 2);
    empty.insert(empty.end(), e.turnaroundMicros.begin(), e.turnaroundMicros.end());
    huge.insert(huge.end(), h.turnaroundMicros.begin(), h.turnaroundMicros.end());
  }
  const double ratio = median(huge) / median(empty);
  return {"empty vs 4 GiB sparse ROM",
          "median " + fixed(median(empty), 0) + " us vs " + fixed(median(huge), 0) + " us, ratio " +
              fixed(ratio, 3),
          "<= 1.05", ratio <= 1.05};
}

// The prompt's line editing beside bash's `read -e`, which edits its line
// with readline: both on the same terminal (80 by 24, TERM=xterm, C.UTF-8, no
// inputrc), after the same prompt text, so that their lines wrap alike.
enum class LineEditor { Cuepick, Readline };

std::vector<std::string> editingEnvironment() {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text = *variable;
    if (!text.starts_with("TERM=") && !text.starts_with("INPUTRC=") &&
        !text.starts_with("LC_ALL=")) {
      variables.emplace_back(text);
    }
  }
  variables.insert(variables.end(), {"TERM=xterm", "INPUTRC=/dev/null", "LC_ALL=C.UTF-8"});
  return variables;
}

// bash reads one line with readline and says what it took.
constexpr const char* kReadOneLine =
    R"(IFS= read -r -e -p "$1" line && printf 'taken %d %s\n' "${#line}" "${line:0:2}")";

// One program at its prompt, its line still empty.
class PromptUnderTest {
 public:
  PromptUnderTest(const Bench& bench, LineEditor editor) : bench_(bench), editor_(editor) {
    if (editor == LineEditor::Cuepick) {
      session_.emplace(std::vector<std::string>{bench.options.cuepick, bench.rom},
                       editingEnvironment());
      session_->waitFor(kMenuOnTerminal);
      session_->type(std::string_view(&kSlots[0].letter, 1));
      session_->waitFor(kPromptOnTerminal);
    } else {
      session_.emplace(std::vector<std::string>{*bench.bash, "--norc", "--noprofile", "-c",
                                                kReadOneLine, "bash", std::string(kPromptText)},
                       editingEnvironment());
      // readline shows the prompt once the terminal is set for it.
      session_->waitFor(kPromptText.substr(1, kPromptText.size() - 2));
    }
  }

  PtySession& session() { return *session_; }

  // Waits until the program has taken the line that Enter ended and returns
  // when it did; then checks that the line was `length` characters long and
  // began with `start` (for cuepick, which keeps only the first 4,095 bytes,
  // that `start` was written).
  Clock::time_point waitUntilTaken(std::string_view start, std::size_t length) {
    constexpr auto kPasteLimit = std::chrono::seconds(120);
    if (editor_ == LineEditor::Cuepick) {
      session_->waitFor(kClear, kPasteLimit);
      session_->waitFor(kMenuOnTerminal);
      const auto taken = Clock::now();
      const int check = open(bench_.rom.c_str(), O_RDONLY | O_CLOEXEC);
      const int inFile = readByteAt(check, kSlots[0].offset);
      close(check);
      if (inFile != std::stoi(std::string(start), nullptr, 16)) {
        fail("cuepick wrote " + std::to_string(inFile) + " for a line that began with " +
             std::string(start));
      }
      return taken;
    }
    session_->waitFor("taken ", kPasteLimit);
    const auto taken = Clock::now();
    const std::string said = session_->waitFor("\r\n");
    if (said != std::to_string(length) + " " + std::string(start)) {
      fail("bash took a line it describes as \"" + said + "\", not " + std::to_string(length) +
           " characters from " + std::string(start));
    }
    return taken;
  }

 private:
  const Bench& bench_;
  LineEditor editor_;
  std::optional<PtySession> session_;
};

// Seconds from one write of `characters` characters and Enter to the line
// taken, which is shown by then.
double pasteSeconds(const Bench& bench, LineEditor editor, std::size_t characters) {
  std::string line;
  for (std::size_t i = 0; i < characters; ++i) {
    line += "0123456789abcdef"[i % 16];
  }
  line += '\r';
  PromptUnderTest prompt(bench, editor);
  const auto start = Clock::now();
  prompt.session().paste(line);
  return std::chrono::duration<double>(prompt.waitUntilTaken("01", characters) - start).count();
}

// The bytes written to the terminal for a character typed in the middle of a
// 4,000-character line: the median of a few, so that a late end of the
// line's first drawing does not count.
double bytesPerKeyMidLine(const Bench& bench, LineEditor editor) {
  constexpr auto kQuiet = std::chrono::milliseconds(200);
  constexpr std::size_t kHalf = 2000;
  constexpr std::size_t kKeys = 5;
  PromptUnderTest prompt(bench, editor);
  // The second half, Home, the first half: the cursor is left between them.
  prompt.session().paste(std::string(kHalf, 'b') + "\x1b[H" + std::string(kHalf, 'a'));
  prompt.session().bytesUntilQuiet(kQuiet);
  std::vector<double> bytes;
  for (std::size_t i = 0; i < kKeys; ++i) {
    prompt.session().type("c");
    bytes.push_back(static_cast<double>(prompt.session().bytesUntilQuiet(kQuiet)));
  }
  prompt.session().type("\r");
  prompt.waitUntilTaken("aa", 2 * kHalf + kKeys);
  return median(bytes);
}

std::string pasteFigure(double cuepick, std::optional<double> readline) {
  const auto ms = [](double seconds) { return fixed(seconds * 1000, 1) + " ms"; };
  return readline ? ms(cuepick) + " vs bash's " + ms(*readline) + ", ratio " +
                        fixed(cuepick / *readline, 1)
                  : ms(cuepick) + "; bash is not installed";
}

// Reported beside bash's, not checked against a target. Medians of runs
// alternated with bash's, so a slow spell of the machine hits both.
Row pasteRow(const Bench& bench, std::string measure, std::size_t characters) {
  constexpr int kRuns = 3;
  std::vector<double> cuepick;
  std::vector<double> readline;
  for (int run = 0; run < kRuns; ++run) {
    cuepick.push_back(pasteSeconds(bench, LineEditor::Cuepick, characters));
    if (bench.bash) {
      readline.push_back(pasteSeconds(bench, LineEditor::Readline, characters));
    }
  }
  return {std::move(measure),
          pasteFigure(median(cuepick),
                      bench.bash ? std::optional<double>(median(readline)) : std::nullopt),
          "", std::nullopt};
}

// A key in the middle of the line writes what follows the cursor (2,000
// characters there) and the moves around it, not the whole line.
constexpr double kMostBytesForAMidLineKey = 2100;

Row keyBytesRow(const Bench& bench) {
  const double cuepick = bytesPerKeyMidLine(bench, LineEditor::Cuepick);
  return {"bytes to the terminal a key, mid 4,000 chars",
          bench.bash ? fixed(cuepick, 0) + " vs bash's " +
                           fixed(bytesPerKeyMidLine(bench, LineEditor::Readline), 0)
                     : fixed(cuepick, 0) + "; bash is not installed",
          "<= " + fixed(kMostBytesForAMidLineKey, 0), cuepick <= kMostBytesForAMidLineKey, true};
}

std::vector<Row> editingRows(const Bench& bench) {
  return {pasteRow(bench, "paste 20,000 chars and Enter, to the line taken", 20000),
          pasteRow(bench, "  the same with 4,000 chars", 4000), keyBytesRow(bench)};
}

struct TracedCalls {
  RomCalls rom;
  DialogueCalls dialogue;
};

// The system calls of a session under strace; nothing without strace.
std::optional<TracedCalls> tracedCalls(const Bench& bench) {
  const auto strace = findProgram("strace", {"/usr/bin/strace", "/bin/strace"});
  if (!strace) {
    return std::nullopt;
  }
  const std::string trace = (bench.scratch / "trace").string();
  runSession({*strace, "-f", "-qq", "-o", trace, bench.options.cuepick, bench.rom}, bench.rom,
             bench.options.patches);
  const std::string text = readFile(trace);
  return TracedCalls{romCallsFromTrace(text, bench.rom), dialogueCallsFromTrace(text)};
}

// The dialogue's own calls: its start, each key at the prompt (the wait,
// the read, the echo) and each patch (the menu letter to the next one). Each
// count has a ceiling a little above what the program needs, not the exact
// figure: a change that saves a call passes, one that adds a call a key or a
// patch, or a few to the start, fails the run.
constexpr std::size_t kMostCallsToFirstMenu = 110;
constexpr std::size_t kMostCallsForAKey = 3;
constexpr std::size_t kMostCallsForAPatch = 16;

std::vector<Row> dialogueCallRows(const std::optional<TracedCalls>& calls) {
  const auto ceiling = [](std::size_t most) { return "<= " + std::to_string(most); };
  Row start{"system calls from exec to the first menu", "strace is not installed",
            ceiling(kMostCallsToFirstMenu), false, true};
  Row key{"system calls per key at the prompt", "strace is not installed",
          ceiling(kMostCallsForAKey), false, true};
  Row patch{"system calls per patch on the terminal", "strace is not installed",
            ceiling(kMostCallsForAPatch), false, true};
  if (calls) {
    const DialogueCalls& d = calls->dialogue;
    start.figure = std::to_string(d.toFirstMenu);
    start.met = d.toFirstMenu <= kMostCallsToFirstMenu;
    // The most any one took, beside the mean: the ceiling holds for each.
    const auto per = [](std::size_t most, std::size_t total, std::size_t n, const char* what) {
      return n == 0 ? std::string("none counted")
                    : "at most " + std::to_string(most) + ", mean " +
                          fixed(static_cast<double>(total) / static_cast<double>(n), 2) + " (" +
                          std::to_string(n) + " " + what + ")";
    };
    key.figure = per(d.mostForAKey, d.promptKeyCalls, d.promptKeys, "keys");
    key.met = d.promptKeys > 0 && d.mostForAKey <= kMostCallsForAKey;
    patch.figure = per(d.mostForAPatch, d.patchCalls, d.patches, "patches");
    patch.met = d.patches > 0 && d.mostForAPatch <= kMostCallsForAPatch;
  }
  return {start, key, patch};
}

// Exact, not a ceiling: a patch that writes or syncs the image less than once
// has not put the byte on the disk, and any other call on it, a read above
// all, is one the program has no reason to make.
Row romCallsRow(const std::optional<RomCalls>& calls, std::size_t patches) {
  Row row{"system calls on the ROM per patch", "strace is not installed",
          "1 write, 1 sync, 0 reads", false, true};
  if (calls) {
    const double n = static_cast<double>(patches);
    row.figure = fixed(calls->writes / n, 2) + " writes, " + fixed(calls->syncs / n, 2) +
                 " syncs, " + fixed(calls->reads / n, 2) + " reads, " +
                 fixed(calls->others / n, 2) + " other (" + calls->names + ")";
    row.met = calls->writes == patches && calls->syncs == patches && calls->reads == 0 &&
              calls->others == 0;
  }
  return row;
}

Row allCallsRow(const std::optional<RomCalls>& calls, std::size_t patches) {
  return {"system calls per patch, in all",
          calls ? fixed(static_cast<double>(calls->all) / static_cast<double>(patches), 1) +
                      " (menu, prompt, keys)"
                : "strace is not installed",
          "", std::nullopt};
}

Row memoryRow(const Bench& bench) {
  Row row{"peak resident memory", "/usr/bin/time is not installed", "<= 4 MiB", false, true};
  const auto timeProgram = findProgram("time", {"/usr/bin/time"});
  if (!timeProgram) {
    return row;
  }
  const std::string usage = (bench.scratch / "usage").string();
  runSession({*timeProgram, "-v", "-o", usage, bench.options.cuepick, bench.rom}, bench.rom,
             bench.options.patches);
  std::smatch match;
  const std::string text = readFile(usage);
  const std::regex rssLine("Maximum resident set size \\(kbytes\\): (\\d+)");
  if (!std::regex_search(text, match, rssLine)) {
    fail("no peak resident set size in the output of " + *timeProgram);
  }
  const double kib = std::stod(match[1]);
  row.figure = fixed(kib / 1024, 2) + " MiB (" + match[1].str() + " KiB)";
  row.met = kib <= 4096;
  return row;
}

// The rows in columns as wide as their widest entry; the verdict only where
// there is a target.
void printTable(const std::vector<Row>& rows) {
  const Row heading{"measure", "figure", "target", std::nullopt};
  std::size_t measureWidth = heading.measure.size();
  std::size_t figureWidth = heading.figure.size();
  std::size_t targetWidth = heading.target.size();
  for (const Row& row : rows) {
    measureWidth = std::max(measureWidth, row.measure.size());
    figureWidth = std::max(figureWidth, row.figure.size());
    targetWidth = std::max(targetWidth, row.target.size());
  }
  const auto print = [&](const Row& row, std::string_view verdict) {
    std::string line = row.measure;
    line.resize(measureWidth + 2, ' ');
    line += row.figure;
    line.resize(measureWidth + 2 + figureWidth + 2, ' ');
    line += row.target;
    if (!verdict.empty()) {
      line.resize(measureWidth + 2 + figureWidth + 2 + targetWidth + 2, ' ');
      line += verdict;
    }
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
  };
  print(heading, "");
  for (const Row& row : rows) {
    print(row, !row.met ? "" : *row.met ? "ok" : "MISSED");
  }
}

int run(const Options& options) {
  std::string scratchTemplate =
      (std::filesystem::temp_directory_path() / "cuepick-bench-XXXXXX").string();
  if (mkdtemp(scratchTemplate.data()) == nullptr) {
    fail(errnoText("mkdtemp"));
  }
  const std::filesystem::path scratch = scratchTemplate;
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{scratch};

  const Bench bench{options, scratch, (scratch / "rom.smc").string(),
                    std::filesystem::read_symlink("/proc/self/exe").string(),
                    findProgram("bash", {"/bin/bash", "/usr/bin/bash"})};
  makeRom(bench.rom, 4 << 20);

  if (options.editingOnly) {
    std::printf("cuepick benchmark: %s, the line editing beside bash's\n\n",
                options.cuepick.c_str());
    printTable(editingRows(bench));
    return 0;
  }
  std::printf("cuepick benchmark: %s, %zu patches per session%s\n\n", options.cuepick.c_str(),
              options.patches, options.shortMode ? " (short mode: counted figures only)" : "");
  std::vector<Row> rows;
  if (!options.shortMode) {
    const PatchRuns runs = patchRuns(bench);
    rows.push_back(turnaroundRow(runs));
    rows.push_back(floorRow(bench, runs));
    rows.push_back(ddRow(runs, options.patches));
    rows.push_back(wholeSessionRow(runs));
    rows.push_back(startRow(bench));
    rows.push_back(startWithoutTerminalRow(bench));
    rows.push_back(romSizeRow(bench));
    for (Row& row : editingRows(bench)) {
      rows.push_back(std::move(row));
    }
  }
  const std::optional<TracedCalls> calls = tracedCalls(bench);
  const std::optional<RomCalls> romCalls =
      calls ? std::optional<RomCalls>(calls->rom) : std::nullopt;
  rows.push_back(romCallsRow(romCalls, options.patches));
  rows.push_back(allCallsRow(romCalls, options.patches));
  for (Row& row : dialogueCallRows(calls)) {
    rows.push_back(std::move(row));
  }
  rows.push_back(memoryRow(bench));
  if (options.shortMode) {
    rows.push_back(keyBytesRow(bench));
  }
  printTable(rows);

  std::vector<std::string> missed;
  for (const Row& row : rows) {
    if (row.counted && row.met == false) {
      missed.push_back(row.measure);
    }
  }
  if (missed.empty()) {
    std::printf("\nThe counted figures meet their targets; the times never fail the run.\n");
    return 0;
  }
  std::printf("\nA counted figure misses its target:");
  for (const std::string& measure : missed) {
    std::printf(" %s.", measure.c_str());
  }
  std::printf("\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A program that ends while we write to its terminal must not end us too.
  signal(SIGPIPE, SIG_IGN);
  if (argc == 3 && std::string_view(argv[1]) == "--idle-dialogue") {
    return idleDialogue(argv[2]);
  }
  try {
    return run(parseOptions(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cuepick_bench: %s\n", error.what());
    return 2;
  }
}
