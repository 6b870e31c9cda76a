#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <expected>
#include <string>

#include "unique_fd.hpp"

namespace verbolt {

// Reads the rest of an open file. Fails with errno's value, or with EFBIG once more than `limit`
// bytes came (the file may grow while it is read).
inline std::expected<std::string, int> read_to_end(const UniqueFd& file, std::size_t limit) {
  std::string contents;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (count == 0) return contents;
    contents.append(buffer, static_cast<std::size_t>(count));
    if (contents.size() > limit) return std::unexpected(EFBIG);
  }
}

}  // namespace verbolt
