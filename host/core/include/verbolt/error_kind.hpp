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
