#include "verbolt/data_file_request.hpp"

#include <sys/stat.h>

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

bool same_origin(std::string_view caller) {
  if (!caller.starts_with(kDataFileCaller)) return false;
  const std::string_view rest = caller.substr(kDataFileCaller.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

bool is_data_file_request(std::string_view path) {
  return path.starts_with(kDataFilePathPrefix);
}

std::string data_file_version(const DataDirectory& directory, std::string_view filename) {
  if (!directory) return {};
  struct stat status {};
  if (::stat((*directory / filename).c_str(), &status) != 0) return {};
  return std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino) + "-" +
         std::to_string(status.st_size) + "-" + std::to_string(status.st_mtim.tv_sec) + "." +
         std::to_string(status.st_mtim.tv_nsec);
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
    if (request.body.size() > kMaxMessageBytes) {
      return failure(kTooLarge, "invalid host message: larger than the limit of " +
                                    std::to_string(kMaxMessageBytes / (1024 * 1024)) + " MiB");
    }
    // What the commands write is JSON text, hence UTF-8; a file the read would refuse is not
    // written.
    if (!is_valid_utf8(request.body)) {
      return failure(kBadRequest, "contents: stream did not contain valid UTF-8");
    }
    // Answered on one thread, so no write of the page's comes between the check and the write.
    if (!request.known_version.empty()) {
      if (std::string version = data_file_version(directory, filename);
          version != request.known_version) {
        return {kDataFileChanged, "changed on disk since it was read", std::move(version)};
      }
    }
    if (auto written = write_data_file(directory, filename, request.body); !written) {
      return failure_of(written.error());
    }
    return {kOk, {}, data_file_version(directory, filename)};
  }
  return failure(kMethodNotAllowed, "method: " + std::string(request.method) +
                                        " is neither GET nor PUT");
}

}  // namespace verbolt
