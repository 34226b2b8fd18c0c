#pragma once

// A size-limited tmpfs mounted for one test, unmounted when it goes. Linux
// only (mount(2)); elsewhere it is never available and says so.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cuepick::e2e {

class SmallFilesystem {
 public:
  // Mounts a filesystem of 256 KiB on `path`, which it creates.
  explicit SmallFilesystem(std::filesystem::path path);
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;
  ~SmallFilesystem();

  // Why it could not be mounted; nothing once it is.
  const std::optional<std::string>& unavailable() const { return unavailable_; }
  std::string path(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::optional<std::string> unavailable_;
};

// Writes to a new file until the filesystem has no block left.
bool fillUp(const std::string& path);

}  // namespace cuepick::e2e
