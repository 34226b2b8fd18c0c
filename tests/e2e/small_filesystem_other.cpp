/*
 * Keeps the same interface without mounting: each object is unavailable from construction, and
 * fillUp reports failure.
 */
#include "small_filesystem.hpp"

namespace cuepick::e2e {

SmallFilesystem::SmallFilesystem(std::filesystem::path path)
    : path_(std::move(path)), unavailable_("a size-limited tmpfs is mounted on Linux only") {}

SmallFilesystem::~SmallFilesystem() = default;

bool fillUp(const std::string&) {
  return false;
}

}  // namespace cuepick::e2e
