/*
 * Streams an update package into a new file under a byte limit. http_stream is given two
 * callbacks: on_response judges the status and the declared length, and on_body writes each piece
 * and counts it in received. Errors reach the caller through the result, and a part-written file
 * is left for the caller to remove.
 */
#include "verbolt/update_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "unique_fd.hpp"
#include "verbolt/text.hpp"
#include "write_all.hpp"

namespace verbolt {
namespace {

Error too_big(std::uint64_t max_bytes) {
  return {ErrorKind::refused,
          "the update package is larger than the limit of " + std::to_string(max_bytes) + " bytes"};
}

}  // namespace

std::expected<void, Error> download_to_file(const StreamRequest& request,
                                            const std::filesystem::path& file,
                                            const DownloadProgress& progress,
                                            std::uint64_t max_bytes) {
  // O_EXCL makes an existing file an error, so nothing is overwritten.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::unexpected("create: " + os_error_text(errno));

  std::uint64_t received = 0;
  const StreamReceiver receiver{
      .on_response = [&](const StreamResponse& response) -> std::expected<void, Error> {
        if (response.status < 200 || response.status > 299) {
          return std::unexpected(Error(ErrorKind::network, "Download request failed with status: " +
                                                               std::to_string(response.status)));
        }
        // Refuses by the declared length where there is one; without it, on_body alone keeps the
        // limit.
        if (response.content_length && *response.content_length > max_bytes) {
          return std::unexpected(too_big(max_bytes));
        }
        if (progress.started) progress.started(response.content_length);
        return {};
      },
      .on_body = [&](std::span<const char> piece) -> std::expected<void, Error> {
        // received never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 100
        // and 90 received, a piece of 10 passes and one of 11 is refused unwritten.
        if (piece.size() > max_bytes - received) return std::unexpected(too_big(max_bytes));
        if (auto written = write_all(fd.get(), std::string_view(piece.data(), piece.size()));
            !written) {
          return std::unexpected("write: " + written.error());
        }
        received += piece.size();
        if (progress.chunk) progress.chunk(piece.size());
        return {};
      },
  };
  if (auto response = http_stream(request, receiver); !response) {
    return std::unexpected(std::move(response.error()));
  }
  // finished is called only after both succeed, so it stands for data that has been synced.
  if (::fsync(fd.get()) != 0 || fd.close() != 0) {
    return std::unexpected("write: " + os_error_text(errno));
  }
  if (progress.finished) progress.finished();
  return {};
}

}  // namespace verbolt
