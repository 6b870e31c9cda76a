#pragma once

#include <stdlib.h>

#include <cerrno>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "verbolt/text.hpp"

namespace verbolt {

// A directory made with a fresh, unguessable name (mode 0700) and removed with its contents
// when the object goes.
class TempDir {
 public:
  // `prefix` is a path whose last part the random suffix is appended to.
  static std::expected<TempDir, std::string> create(const std::filesystem::path& prefix) {
    std::string pattern = prefix.string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      return std::unexpected("cannot create a temporary directory beside " + prefix.string() +
                             ": " + os_error_text(errno));
    }
    return TempDir(std::filesystem::path(pattern));
  }

  TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempDir& operator=(TempDir&&) = delete;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace verbolt
