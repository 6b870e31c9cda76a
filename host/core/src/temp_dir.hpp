#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "unique_fd.hpp"
#include "verbolt/text.hpp"

namespace verbolt {

// A directory made with a fresh, unguessable name (mode 0700) and removed with its contents
// when the object goes. It is held locked (flock on the directory) while the object lives, so a
// later start can tell one a crash left behind from one still in use
// (remove_abandoned_temp_dirs).
class TempDir {
 public:
  // `prefix` is a path whose last part the random suffix is appended to.
  static std::expected<TempDir, std::string> create(const std::filesystem::path& prefix);

  TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)), lock_(std::move(other.lock_)) {
    other.path_.clear();
  }
  TempDir& operator=(TempDir&&) = delete;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Removed while still locked; the lock goes with lock_ afterwards.
  ~TempDir() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  TempDir(std::filesystem::path path, UniqueFd lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  std::filesystem::path path_;
  UniqueFd lock_;
};

// Removes the directories in `parent` named `prefix` + a TempDir suffix that belong to this user
// and that no living TempDir holds: what a crash or power cut left behind. Answers how many.
std::size_t remove_abandoned_temp_dirs(const std::filesystem::path& parent,
                                       std::string_view prefix);

}  // namespace verbolt
