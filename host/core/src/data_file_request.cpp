#include "verbolt/data_file_request.hpp"

#include <sys/stat.h>

#include "verbolt/data_file_edits.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/host_message.hpp"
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
              std::to_string(kMaxMessageBytes / (1024 * 1024)) + " MiB",
          {}};
}

// The file is no longer the version the page named; `version` is the one on disk now.
DataFileResponse changed_on_disk(std::string version) {
  return {kDataFileChanged, "changed on disk since it was read", std::move(version)};
}

DataFileResponse failure(int status, std::string text) {
  return {status, std::move(text), {}};
}

// The command's error as an answer: its refusals of the name are the caller's fault, a missing
// file is told apart so the page can start from its default.
DataFileResponse failure_of(const std::string& error) {
  if (error.starts_with("path: not a plain file name")) return failure(kBadRequest, error);
  if (error.ends_with("(os error 2)")) return failure(kNotFound, error);
  return failure(kServerError, error);
}

std::string version_text(const struct stat& status) {
  return std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino) + "-" +
         std::to_string(status.st_size) + "-" + std::to_string(status.st_mtim.tv_sec) + "." +
         std::to_string(status.st_mtim.tv_nsec);
}

bool same_origin(std::string_view caller) {
  if (!caller.starts_with(kDataFileCaller)) return false;
  const std::string_view rest = caller.substr(kDataFileCaller.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// Writes what the commands would: JSON text, hence UTF-8; a file the read would refuse is not
// written.
DataFileResponse write_answer(const DataDirectory& directory, const std::string& filename,
                              std::string_view contents) {
  if (!is_valid_utf8(contents)) {
    return failure(kBadRequest, "contents: stream did not contain valid UTF-8");
  }
  if (auto written = write_data_file(directory, filename, contents); !written) {
    return failure_of(written.error());
  }
  return {kOk, {}, data_file_version(directory, filename)};
}

}  // namespace

bool is_data_file_request(std::string_view path) {
  return path.starts_with(kDataFilePathPrefix);
}

std::string data_file_version(const DataDirectory& directory, std::string_view filename) {
  if (!directory) return {};
  struct stat status {};
  if (::stat((*directory / filename).c_str(), &status) != 0) return {};
  return version_text(status);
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
  // The commands take names as JSON text, which is always UTF-8.
  if (!is_valid_utf8(filename)) {
    return failure(kBadRequest, "path: not a plain file name: " + quoted_path(filename));
  }

  if (request.method == "GET") {
    // Taken before the read: a change in between makes the next check read again.
    std::string version = data_file_version(directory, filename);
    if (!request.known_version.empty() && version == request.known_version) {
      return {kDataFileUnchanged, {}, std::move(version)};
    }
    auto contents = read_data_file(directory, filename);
    if (!contents) return failure_of(contents.error());
    return {kOk, std::move(*contents), std::move(version)};
  }
  if (request.method == "PUT") {
    if (request.body.size() > kMaxMessageBytes) return too_large();
    // Answered on one thread, so no write of the page's comes between the check and the write.
    if (!request.known_version.empty()) {
      if (std::string version = data_file_version(directory, filename);
          version != request.known_version) {
        return changed_on_disk(std::move(version));
      }
    }
    return write_answer(directory, filename, request.body);
  }
  if (request.method == "PATCH") {
    if (request.body.size() > kMaxMessageBytes) return too_large();
    // Edits only make sense against the very text they were made on.
    if (request.known_version.empty()) {
      return failure(kBadRequest, "edits: no version of the text they were made against");
    }
    // Kept for the next edit: faulting in a megabyte of fresh memory would cost more than the
    // whole read. Requests are answered on the main thread only.
    thread_local std::string base;
    auto status = read_data_file_into(directory, filename, base);
    if (!status) {
      if (std::string version = data_file_version(directory, filename);
          version != request.known_version) {
        return changed_on_disk(std::move(version));
      }
      return failure_of(status.error());
    }
    // The file read must be the version named, and still be the one under that name: a file
    // replaced in between would take the edits at the wrong places, or lose the other change.
    if (std::string version = version_text(*status);
        version != request.known_version ||
        (version = data_file_version(directory, filename)) != request.known_version) {
      return changed_on_disk(std::move(version));
    }
    auto pieces = apply_data_file_edits(base, request.edits, request.body, kMaxMessageBytes);
    if (!pieces) return failure(kBadRequest, std::move(pieces.error()));
    if (auto written = write_data_file(directory, filename, *pieces); !written) {
      return failure_of(written.error());
    }
    return {kOk, {}, data_file_version(directory, filename)};
  }
  return failure(kMethodNotAllowed, "method: " + std::string(request.method) +
                                        " is neither GET, PUT nor PATCH");
}

}  // namespace verbolt
