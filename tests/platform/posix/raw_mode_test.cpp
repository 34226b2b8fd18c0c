#include "platform/posix/raw_mode.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace cuepick {
namespace {

// What a child found on a pseudo-terminal it held raw mode on; kHeld when
// all of it arrived as promised.
enum ChildResult : int {
  kHeld = 0,
  kNotHeld = 10,         // raw mode was not taken
  kKeyWaited = 11,       // a key did not arrive by itself, without Enter
  kKeysChanged = 12,     // the keys arrived other than as typed
  kSettingsChanged = 13  // giving raw mode back left other settings
};

const char* describe(int result) {
  switch (result) {
    case kNotHeld:
      return "raw mode was not taken";
    case kKeyWaited:
      return "a key waited for more (line buffering, or taken as a signal)";
    case kKeysChanged:
      return "the keys arrived changed";
    case kSettingsChanged:
      return "the saved settings did not come back exactly";
    default:
      return "the child ended otherwise";
  }
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool waitReadable(int fd) {
  pollfd waiting{fd, POLLIN, 0};
  return poll(&waiting, 1, 2000) == 1;
}

// Typed at the terminal, one byte at a time: letters, Enter, Ctrl+S and
// Ctrl+Q (flow control), Ctrl+C, Ctrl+\ and Ctrl+Z (signals), Ctrl+V,
// bytes with the eighth bit, 0xFF among them.
constexpr std::string_view kTyped = "aA\r\x13\x11\x03\x1c\x1a\x16\xe9\xff";

// The usual settings of a terminal, and those that would change a typed
// byte on its way, which raw mode must switch off too.
void setUsualAndChangingSettings(const char* terminalName) {
  const int fd = open(terminalName, O_RDWR | O_NOCTTY);
  termios settings{};
  tcgetattr(fd, &settings);
  settings.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  settings.c_iflag |= ICRNL | IXON | ISTRIP | PARMRK | INPCK | BRKINT;
#ifdef IUCLC
  settings.c_iflag |= IUCLC;
#endif
  settings.c_oflag |= OPOST | ONLCR;
  tcsetattr(fd, TCSANOW, &settings);
  close(fd);
}

// In a session of its own, the pseudo-terminal as its controlling
// terminal and it in the foreground, as a shell starts the program.
[[noreturn]] void holdRawModeOn(const char* terminalName, int readyFd) {
  setsid();
  const int fd = open(terminalName, O_RDWR);
  // Linux makes it the controlling terminal on open; the BSDs and macOS
  // on this call.
  ioctl(fd, TIOCSCTTY, 0);
  termios before{};
  tcgetattr(fd, &before);
  {
    const HeldRawMode rawMode(fd);
    if (rawMode.outcome() != RawMode::Outcome::Held) {
      _exit(kNotHeld);
    }
    // A cast to void does not quiet warn_unused_result in g++.
    [[maybe_unused]] const ssize_t toldReady = write(readyFd, "r", 1);
    for (const char expected : kTyped) {
      unsigned char byte = 0;
      if (!waitReadable(fd) || read(fd, &byte, 1) != 1) {
        _exit(kKeyWaited);
      }
      if (byte != static_cast<unsigned char>(expected)) {
        _exit(kKeysChanged);
      }
    }
    [[maybe_unused]] const ssize_t echoed = write(fd, "x\n", 2);
  }
  termios after{};
  tcgetattr(fd, &after);
  _exit(sameSettings(before, after) ? kHeld : kSettingsChanged);
}

// What the terminal showed, up to a line's end or for 2 seconds.
std::string shownOn(int master) {
  std::string shown;
  while (shown.find('\n') == std::string::npos && waitReadable(master)) {
    char chunk[64];
    const ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    shown.append(chunk, static_cast<std::size_t>(got));
  }
  return shown;
}

// Checked by what arrives, as a program in raw mode sees it: each key at
// once and unchanged, signal and flow-control characters among them; no
// echo; output still turns a line feed into a new line; and the saved
// settings back, exactly, once it is given back.
TEST(HeldRawMode, KeysArriveAloneAndUnchangedAndTheSavedSettingsComeBack) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminalName = ptsname(master);
  setUsualAndChangingSettings(terminalName.c_str());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    holdRawModeOn(terminalName.c_str(), ready[1]);
  }
  close(ready[1]);
  char readyByte = 0;
  ASSERT_EQ(read(ready[0], &readyByte, 1), 1) << "the child took no raw mode";
  for (const char c : kTyped) {
    ASSERT_EQ(write(master, &c, 1), 1);
    // One at a time: each must arrive before the next is typed.
    usleep(20000);
  }
  EXPECT_EQ(shownOn(master), "x\r\n") << "nothing typed is echoed";
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kHeld) << describe(WEXITSTATUS(status));
  close(ready[0]);
  close(master);
}

enum class Field { Input, Local };

tcflag_t& field(termios& settings, Field which) {
  return which == Field::Input ? settings.c_iflag : settings.c_lflag;
}

struct EditingCharacter {
  const char* name;
  std::size_t index;
  tcflag_t neededLocalFlag;  // 0: always in use
  std::optional<unsigned char> LineEditingKeys::*key;
};

const EditingCharacter kEditingCharacters[] = {
    {"VERASE", VERASE, 0, &LineEditingKeys::erase},
    {"VKILL", VKILL, 0, &LineEditingKeys::kill},
    {"VWERASE", VWERASE, IEXTEN, &LineEditingKeys::wordErase},
    {"VEOF", VEOF, 0, &LineEditingKeys::endOfFile},
    {"VINTR", VINTR, ISIG, &LineEditingKeys::interrupt},
    {"VQUIT", VQUIT, ISIG, &LineEditingKeys::quit},
    {"VSUSP", VSUSP, ISIG, &LineEditingKeys::suspend},
    {"VLNEXT", VLNEXT, IEXTEN, &LineEditingKeys::literalNext},
};

TEST(LineEditingKeysOf, TakesEachCharacterOnlyWhereTheSettingsUseIt) {
  for (const EditingCharacter& c : kEditingCharacters) {
    termios saved{};
    saved.c_lflag = ISIG | IEXTEN;
    saved.c_cc[c.index] = 0x11;
    EXPECT_EQ(lineEditingKeysOf(saved).*c.key, 0x11) << c.name;

    saved.c_cc[c.index] = _POSIX_VDISABLE;
    EXPECT_EQ(lineEditingKeysOf(saved).*c.key, std::nullopt) << c.name << " switched off";

    if (c.neededLocalFlag != 0) {
      saved.c_cc[c.index] = 0x11;
      saved.c_lflag &= ~c.neededLocalFlag;
      EXPECT_EQ(lineEditingKeysOf(saved).*c.key, std::nullopt) << c.name << " without its flag";
    }
  }
}

struct MappedFlag {
  const char* name;
  Field field;
  tcflag_t flag;
  bool LineEditingKeys::*setting;
};

const MappedFlag kMappedFlags[] = {
#ifdef IUTF8
    {"IUTF8", Field::Input, IUTF8, &LineEditingKeys::utf8},
#endif
    {"ECHO", Field::Local, ECHO, &LineEditingKeys::echo},
    {"ECHOCTL", Field::Local, ECHOCTL, &LineEditingKeys::echoControl},
    {"IGNCR", Field::Input, IGNCR, &LineEditingKeys::ignoreCarriageReturn},
    {"ICRNL", Field::Input, ICRNL, &LineEditingKeys::carriageReturnIsNewLine},
    {"INLCR", Field::Input, INLCR, &LineEditingKeys::newLineIsCarriageReturn},
};

TEST(LineEditingKeysOf, FollowsEachInputAndEchoFlag) {
  for (const MappedFlag& c : kMappedFlags) {
    termios saved{};
    EXPECT_FALSE(lineEditingKeysOf(saved).*c.setting) << c.name << " off";
    field(saved, c.field) = c.flag;
    EXPECT_TRUE(lineEditingKeysOf(saved).*c.setting) << c.name << " on";
    field(saved, c.field) = ~c.flag;
    EXPECT_FALSE(lineEditingKeysOf(saved).*c.setting) << c.name << " alone off";
  }
}

}  // namespace
}  // namespace cuepick
