#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "verbolt/http_client.hpp"

namespace verbolt {

// The largest update package accepted; the program itself is a few dozen MiB.
inline constexpr std::uint64_t kMaxUpdatePackageBytes = 512ull * 1024 * 1024;

struct DownloadProgress {
  // Once, when a successful response arrives: its announced length, if any.
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  // For each piece written to the file.
  std::function<void(std::size_t chunk_length)> chunk;
  // Once, after the last piece, when the file is complete.
  std::function<void()> finished;
};

// Streams the body of a GET into `file`, which must not exist yet (created with mode 0600).
// A status outside 200 to 299 fails (network) with "Download request failed with status:
// <status>" before anything is written; a body over max_bytes is refused. The file is left
// behind on failure.
std::expected<void, Error> download_to_file(const StreamRequest& request,
                                            const std::filesystem::path& file,
                                            const DownloadProgress& progress,
                                            std::uint64_t max_bytes = kMaxUpdatePackageBytes);

}  // namespace verbolt
