#pragma once

// What the end-to-end tests share: the program's texts, ROM image files in a
// scratch folder, and the steps a user takes at the menu.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dialogue.hpp"
#include "pty_session.hpp"
#include "slot_offsets.hpp"

namespace cuepick::e2e {

using slot_offsets::kSlotA;
using slot_offsets::kSlotB;
using slot_offsets::kSlotC;
using slot_offsets::kSlotD;
using slot_offsets::kSlotE;

// Larger than every slot offset.
inline constexpr std::size_t kRomSize = 512 * 1024;

using dialogue::kMenuText;
using dialogue::kNoEntry;
using dialogue::kNotFound;
using dialogue::kPromptText;
using dialogue::kQuitText;
using dialogue::kUnrecognized;
using dialogue::kWriteFailed;

// The menu as the screen shows it.
inline const std::string kMenuOnScreen(kMenuText.substr(0, kMenuText.size() - 2));
inline constexpr std::string_view kMenuLastLine = "Z) QUIT PROGRAM";
inline constexpr std::string_view kPromptLine = "Enter the hex number of the music you want.";

// Names each case of a parameterized test after its `name`.
inline constexpr auto byCaseName = [](const auto& info) { return std::string(info.param.name); };

// A ROM image of `size` bytes in which neighbouring bytes differ and no
// slot holds 0x00 or 0xFF, so that any stray or missing write shows.
inline std::string romContents(std::size_t size = kRomSize) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(0x11 + (i * 7) % 0xDD);
  }
  return bytes;
}

// `contents` with one byte changed, grown with zero bytes if it is shorter.
inline std::string withByte(std::string contents, std::uint32_t offset, std::uint8_t value) {
  if (contents.size() <= offset) {
    contents.resize(std::size_t{offset} + 1, '\0');
  }
  contents[offset] = static_cast<char>(value);
  return contents;
}

// How often `what` appears in `text` past its first `from` bytes, matches
// not overlapping.
inline std::size_t occurrences(std::string_view text, std::string_view what, std::size_t from = 0) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what, from); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++found;
  }
  return found;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file at `path` holds `text` `times` times or more: standard output
// written to a file has come so far.
inline bool fileHolds(const std::string& path, std::string_view text, std::size_t times) {
  return occurrences(readFile(path), text) >= times;
}

// Compares whole files without printing half a megabyte when they differ.
inline ::testing::AssertionResult sameBytes(const std::string& actual,
                                            const std::string& expected) {
  if (actual == expected) {
    return ::testing::AssertionSuccess();
  }
  auto failure = ::testing::AssertionFailure();
  if (actual.size() != expected.size()) {
    failure << "size " << actual.size() << ", expected " << expected.size() << "; ";
  }
  for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
    if (actual[i] != expected[i]) {
      failure << "first difference at offset " << i << ": 0x" << std::hex
              << int{static_cast<unsigned char>(actual[i])} << ", expected 0x"
              << int{static_cast<unsigned char>(expected[i])};
      break;
    }
  }
  return failure;
}

// A scratch folder for ROM images, removed with everything in it. Readable by
// everyone, so that a program run without privileges reaches the files.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cuepick-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::string path(std::string_view name) const { return (path_ / name).string(); }

  std::string create(std::string_view name, const std::string& contents, int mode = 0644) const {
    const std::string file = path(name);
    std::ofstream(file, std::ios::binary) << contents;
    chmod(file.c_str(), static_cast<mode_t>(mode));
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline ::testing::AssertionResult exitedWith(const std::optional<ExitStatus>& status, int code) {
  if (!status) {
    return ::testing::AssertionFailure() << "the program still runs";
  }
  if (!status->exited) {
    return ::testing::AssertionFailure() << "ended by signal " << status->signal;
  }
  if (status->code != code) {
    auto failure = ::testing::AssertionFailure() << "exit status " << status->code;
    if (status->code == kSessionSetupFailed) {
      failure << " (the test could not set up the program's process)";
    } else if (status->code == kSessionExecFailed) {
      failure << " (the test could not run " << cuepickBinary() << ")";
    }
    return failure;
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult showing(PtySession& session, std::string_view what) {
  return ::testing::AssertionFailure() << "no " << what << "; the screen shows:\n"
                                       << session.screen().text();
}

// Why `what`, the preloaded library at `library` (empty where the build has
// none), cannot reach the program; nothing when it can.
inline std::optional<std::string> preloadUnavailable(std::string_view what,
                                                     std::string_view library) {
  if (library.empty()) {
    return std::string(what) + " is preloaded with LD_PRELOAD, built on Linux only";
  }
  if (!preloadReachesProgram()) {
    return "no preloaded library reaches a static or emulated cuepick";
  }
  return std::nullopt;
}

// The menu is on the screen and the program waits for a key.
inline ::testing::AssertionResult awaitsMenuKey(PtySession& session, std::size_t from = 0) {
  if (!session.waitForOutput(kMenuLastLine, from) || !session.waitForRawMode()) {
    return showing(session, "menu awaiting a key");
  }
  return ::testing::AssertionSuccess();
}

// Presses a key that is no menu letter and waits for the menu to be back.
inline ::testing::AssertionResult pressKey(PtySession& session, std::string_view key) {
  if (!session.waitForRawMode()) {
    return showing(session, "wait for a key");
  }
  const std::size_t from = session.transcript().size();
  session.type(key);
  return awaitsMenuKey(session, from);
}

// The prompt has been written past the first `from` bytes of the
// transcript. The entry can be typed from then on: the terminal stays in key
// mode at the prompt, and what is typed before the program reads it waits.
inline ::testing::AssertionResult awaitsEntry(PtySession& session, std::size_t from) {
  if (!session.waitForOutput(kPromptLine, from)) {
    return showing(session, "prompt");
  }
  return ::testing::AssertionSuccess();
}

// Chooses a slot by its letter and types `line` at the prompt.
inline ::testing::AssertionResult patch(PtySession& session, char letter, std::string_view line) {
  if (!session.waitForRawMode()) {
    return showing(session, "wait for a key");
  }
  std::size_t from = session.transcript().size();
  session.type(std::string_view(&letter, 1));
  if (::testing::AssertionResult prompt = awaitsEntry(session, from); !prompt) {
    return prompt;
  }
  from = session.transcript().size();
  session.type(line);
  return awaitsMenuKey(session, from);
}

// Z, then one more key: the program ends with status 0 and leaves the
// terminal as it found it.
inline ::testing::AssertionResult quitWithZ(PtySession& session, char letter = 'z') {
  if (!session.waitForRawMode()) {
    return showing(session, "wait for a key");
  }
  const std::size_t from = session.transcript().size();
  session.type(std::string_view(&letter, 1));
  if (!session.waitForOutput(kQuitText, from) || !session.waitForRawMode()) {
    return showing(session, "quit text awaiting a key");
  }
  session.type("x");
  const ::testing::AssertionResult ended = exitedWith(session.waitForExit(), 0);
  if (ended &&
      !sameTerminalSettings(session.terminalSettings(), session.initialTerminalSettings())) {
    return ::testing::AssertionFailure() << "the terminal settings differ from those at start";
  }
  return ended;
}

// Bytes a test expects changed in the ROM image: offset and new value.
using ByteChanges = std::initializer_list<std::pair<std::uint32_t, std::uint8_t>>;

// The setup most end-to-end tests share: a ROM image in a scratch folder,
// cuepick started on it and the menu awaited; at the end, the image's bytes
// against what the test expects. Parameterised tests derive from
// E2eCaseTest<Case>.
class E2eTest : public ::testing::Test {
 protected:
  // Starts cuepick with the image's path, then `options.arguments`, as its
  // arguments, and waits for the menu to await a key.
  ::testing::AssertionResult startAtTheMenu(SessionOptions options = {}) {
    return awaitsMenuKey(start(std::move(options)));
  }
  // The same without waiting for anything.
  PtySession& start(SessionOptions options = {}) {
    options.arguments.insert(options.arguments.begin(), rom_);
    session_.emplace(std::move(options));
    return *session_;
  }

  PtySession& cuepick() { return *session_; }
  const ScratchFolder& folder() const { return folder_; }
  const std::string& rom() const { return rom_; }

  // The image holds its bytes from the start with `changes` made, and no
  // other byte changed.
  ::testing::AssertionResult romHolds(ByteChanges changes = {}) const {
    std::string expected = contents_;
    for (const auto& [offset, value] : changes) {
      expected = withByte(std::move(expected), offset, value);
    }
    return sameBytes(readFile(rom_), expected);
  }

 private:
  const ScratchFolder folder_;
  const std::string contents_ = romContents();
  const std::string rom_ = folder_.create("rom.smc", contents_);
  std::optional<PtySession> session_;  // ends before the folder goes
};

template <typename Case>
class E2eCaseTest : public E2eTest, public ::testing::WithParamInterface<Case> {};

}  // namespace cuepick::e2e
