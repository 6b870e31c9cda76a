#include "verbolt/data_file_request.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <span>

#include "verbolt/data_backups.hpp"
#include "verbolt/data_file_edits.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/host_message.hpp"
#include "verbolt/json_text.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
constexpr int kTooLarge = 413;
constexpr int kServerError = 500;

DataFileResponse too_large() {
  return {kTooLarge,
          "invalid host message: larger than the limit of " +
              std::to_string(kMaxMessageBytes / (std::size_t{1024} * 1024)) + " MiB",
          {}};
}

// The file is no longer the version the page named; `version` is the one on disk now, empty
// when it could not be read.
DataFileResponse changed_on_disk(std::string version) {
  return {kDataFileChanged, "changed on disk since it was read", std::move(version)};
}

DataFileResponse failure(int status, std::string text) {
  return {status, std::move(text), {}};
}

// The error as an answer: a refused name is the caller's fault, a missing file is told apart so
// the page can start from its default.
DataFileResponse failure_of(DataFileError error) {
  switch (error.kind) {
    case ErrorKind::invalid_name:
      return failure(kBadRequest, std::move(error.message));
    case ErrorKind::not_found:
      return failure(kNotFound, std::move(error.message));
    case ErrorKind::changed_on_disk:
      return changed_on_disk({});
    default:
      return failure(kServerError, std::move(error.message));
  }
}

std::string status_text(const struct stat& status) {
  return std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino) + "-" +
         std::to_string(status.st_size) + "-" + std::to_string(status.st_mtim.tv_sec) + "." +
         std::to_string(status.st_mtim.tv_nsec);
}

// The file's identity, size and time, then the digest of the bytes read or written: the first
// part may tell that nothing changed, only the digest that the contents are what they were.
std::string version_text(const DataFileState& state) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = status_text(state.status) + "-";
  for (const unsigned char byte : state.digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

std::string_view status_part(std::string_view version) {
  const std::size_t dash = version.rfind('-');
  return dash == std::string_view::npos ? std::string_view() : version.substr(0, dash);
}

std::string_view digest_part(std::string_view version) {
  const std::size_t dash = version.rfind('-');
  return dash == std::string_view::npos ? std::string_view() : version.substr(dash + 1);
}

bool same_origin(std::string_view caller) {
  if (!caller.starts_with(kDataFileCaller)) return false;
  const std::string_view rest = caller.substr(kDataFileCaller.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// What a write may store: UTF-8 text, as the read would take it, and JSON for the data
// documents, which the page reads as JSON. Copies of unreadable text kept aside under other names
// are stored as they are.
std::optional<DataFileResponse> refused_contents(std::string_view filename,
                                                 std::span<const std::string_view> pieces) {
  if (!std::ranges::all_of(pieces, [](std::string_view piece) { return is_valid_utf8(piece); })) {
    return failure(kBadRequest, "contents: stream did not contain valid UTF-8");
  }
  if (is_backed_up_file(filename) && !is_json_text(pieces)) {
    return failure(kBadRequest, "contents: not JSON text");
  }
  return std::nullopt;
}

// Reads the file a write was made over, for the write's check: refused unless it is exactly the
// version the page named. The bytes stay in `held`.
std::optional<DataFileResponse> refused_base(const DataDirectory& directory,
                                             std::string_view filename,
                                             std::string_view known_version, std::string& held) {
  auto read = read_data_file_into(directory, filename, held);
  // A file that cannot be read now is not the one the page read.
  if (!read) return changed_on_disk({});
  std::string version = version_text(*read);
  if (digest_part(version) != digest_part(known_version)) {
    return changed_on_disk(std::move(version));
  }
  return std::nullopt;
}

DataFileResponse written(std::expected<DataFileState, DataFileError> state) {
  if (!state) return failure_of(std::move(state.error()));
  return {kOk, {}, version_text(*state)};
}

}  // namespace

bool is_data_file_request(std::string_view path) {
  return path.starts_with(kDataFilePathPrefix);
}

DataFileResponse answer_data_file_request(const DataDirectory& directory,
                                          const DataFileRequest& request) {
  if (!same_origin(request.caller)) {
    return failure(kForbidden, "caller: not the program's own page");
  }
  if (!is_data_file_request(request.path)) {
    return failure(kNotFound, "path: not a data file address");
  }
  const std::string filename = percent_decode(request.path.substr(kDataFilePathPrefix.size()));
  // Before anything else looks at the file system. The commands take names as JSON text, which
  // is always UTF-8.
  if (!is_valid_utf8(filename)) {
    return failure(kBadRequest, "path: not a plain file name: " + quoted_path(filename));
  }
  if (auto path = data_file_path(directory, filename); !path) return failure_of(path.error());
  // Kept for the next request: faulting in a megabyte of fresh memory would cost more than the
  // whole read. Requests are answered on the main thread only.
  thread_local std::string held;

  if (request.method == "GET") {
    // The status alone may tell that the page holds the file still; a change in between makes
    // the read's own version differ, so the next check reads again.
    if (!request.known_version.empty()) {
      if (auto status = data_file_status(directory, filename);
          status && status_text(*status) == status_part(request.known_version)) {
        return {kDataFileUnchanged, {}, std::string(request.known_version)};
      }
    }
    std::string contents;
    auto read = read_data_file_into(directory, filename, contents);
    if (!read) return failure_of(std::move(read.error()));
    return {kOk, std::move(contents), version_text(*read)};
  }
  if (request.method == "PUT") {
    if (request.body.size() > kMaxMessageBytes) return too_large();
    const std::span<const std::string_view> pieces(&request.body, 1);
    if (auto refused = refused_contents(filename, pieces)) return std::move(*refused);
    if (request.known_version.empty()) return written(write_data_file(directory, filename, pieces));
    if (auto refused = refused_base(directory, filename, request.known_version, held)) {
      return std::move(*refused);
    }
    return written(write_data_file_over(directory, filename, pieces, held));
  }
  if (request.method == "PATCH") {
    if (request.body.size() > kMaxMessageBytes) return too_large();
    if (request.edits.size() > kMaxDataFileEditsBytes) {
      return failure(kBadRequest, "edits: the header is larger than the limit of " +
                                      std::to_string(kMaxDataFileEditsBytes / 1024) + " KiB");
    }
    // Edits only make sense against the very text they were made on.
    if (request.known_version.empty()) {
      return failure(kBadRequest, "edits: no version of the text they were made against");
    }
    if (auto refused = refused_base(directory, filename, request.known_version, held)) {
      return std::move(*refused);
    }
    auto pieces = apply_data_file_edits(held, request.edits, request.body, kMaxMessageBytes);
    if (!pieces) return failure(kBadRequest, std::move(pieces.error()));
    if (auto refused = refused_contents(filename, *pieces)) return std::move(*refused);
    return written(write_data_file_over(directory, filename, *pieces, held));
  }
  return failure(kMethodNotAllowed,
                 "method: " + std::string(request.method) + " is neither GET, PUT nor PATCH");
}

}  // namespace verbolt
