#pragma once

// The console and the ROM image on Linux, macOS and other POSIX systems.

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console.hpp"
#include "key_decoder.hpp"
#include "token_reader.hpp"

namespace cuepick {

// Owns one file descriptor.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();

 private:
  int fd_ = -1;
};

// The terminal in the mode a single key press is read in, for as long as the
// object lives; its own settings come back when the object goes, and also when
// the process is ended by a signal meanwhile.
class RawKeyMode {
 public:
  explicit RawKeyMode(int terminalFd);
  RawKeyMode(const RawKeyMode&) = delete;
  RawKeyMode& operator=(const RawKeyMode&) = delete;
  ~RawKeyMode();

  bool active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
};

class PosixConsole final : public Console {
 public:
  // `terminalFd` is where keys come from (the controlling terminal, or -1 when
  // there is none); `inputFd` and `outputFd` are standard input and output.
  PosixConsole(FileDescriptor terminal, int inputFd, int outputFd, int errorFd);
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;
  ~PosixConsole() override;

  void write(std::string_view text) override;
  void writeError(std::string_view text) override;
  void clearScreen() override;
  Key readKey() override;
  std::optional<HexEntry> readToken() override;

 private:
  // Output is written out in one piece before every wait for input, so that
  // a screen (clearing, menu, prompt) reaches the terminal in a single write.
  void flushOutput();

  FileDescriptor terminal_;
  int outputFd_;
  int errorFd_;
  bool outputIsTerminal_;
  std::string pendingOutput_;
  KeyDecoder keys_;
  TokenReader input_;
};

class PosixRomImage final : public RomImage {
 public:
  explicit PosixRomImage(FileDescriptor file) : file_(std::move(file)) {}
  bool writeByte(std::uint32_t offset, std::uint8_t value) override;

 private:
  FileDescriptor file_;
};

}  // namespace cuepick
