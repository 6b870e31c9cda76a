#pragma once

#include <unistd.h>

#include <cerrno>
#include <expected>
#include <string>
#include <string_view>

#include "verbolt/text.hpp"

namespace verbolt {

// Writes every byte to `fd`, going on after interruptions and short writes; the error is the
// system's text for why a write failed.
inline std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace verbolt
