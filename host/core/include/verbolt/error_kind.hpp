#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace verbolt {

// What went wrong, for the code that must react to it; the message is for the learner and the
// log, and no branch reads it. Sent beside the message on the bridge under error_kind_name().
enum class ErrorKind {
  failed,   // nothing to tell apart: the message says it all
  stopped,  // the learner stopped it
  closing,  // the program is closing
  stalled,  // the server stopped sending
  network,  // no answer, an answer cut short, or an error status
  refused,  // the program would not take what it was given (a signature, a package, an address)
  invalid_name,      // not a plain file name of the data directory
  no_directory,      // the environment names no data directory
  not_found,         // nothing under that name
  not_regular_file,  // a directory, named pipe, device or symbolic link stands under the name
  too_large,         // over the size limit
  not_utf8,          // bytes that are not UTF-8 text
  not_json,          // text that is not JSON where JSON is required
  changed_on_disk,   // a conditional write found other contents than it was made over
  system,            // anything else the system reported
};

constexpr std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::failed:
      return "failed";
    case ErrorKind::stopped:
      return "stopped";
    case ErrorKind::closing:
      return "closing";
    case ErrorKind::stalled:
      return "stalled";
    case ErrorKind::network:
      return "network";
    case ErrorKind::refused:
      return "refused";
    case ErrorKind::invalid_name:
      return "invalid_name";
    case ErrorKind::no_directory:
      return "no_directory";
    case ErrorKind::not_found:
      return "not_found";
    case ErrorKind::not_regular_file:
      return "not_regular_file";
    case ErrorKind::too_large:
      return "too_large";
    case ErrorKind::not_utf8:
      return "not_utf8";
    case ErrorKind::not_json:
      return "not_json";
    case ErrorKind::changed_on_disk:
      return "changed_on_disk";
    case ErrorKind::system:
      return "system";
  }
  return "failed";
}

// An error as a value. A bare message converts to one of kind `failed`, so code whose errors
// nobody tells apart keeps returning text.
struct Error {
  Error(std::string text) : message(std::move(text)) {}
  Error(const char* text) : message(text) {}
  Error(ErrorKind error_kind, std::string text) : kind(error_kind), message(std::move(text)) {}

  ErrorKind kind = ErrorKind::failed;
  std::string message;
};

}  // namespace verbolt
