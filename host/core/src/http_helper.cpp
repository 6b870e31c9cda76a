#include "verbolt/http_helper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "child_process.hpp"
#include "http_stream_here.hpp"
#include "http_wire.hpp"
#include "unique_fd.hpp"
#include "verbolt/text.hpp"
#include "write_all.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How often a request waiting on its helper looks at its stop flag.
constexpr int kStopPollMs = 100;
// Beyond the request's own time-outs, which the helper keeps: a helper silent for longer than
// those is stuck, and is ended.
constexpr std::chrono::seconds kHelperGrace{5};

std::optional<fs::path>& helper_setting() {
  static std::optional<fs::path> helper;
  return helper;
}

// MSG_NOSIGNAL: a helper that has already ended must not end the program with SIGPIPE.
bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string ending(int status) {
  if (status < 0) return "it could not be waited for";
  if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
  return "it exited with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

void use_http_helper(std::optional<fs::path> program) {
  helper_setting() = std::move(program);
}

const std::optional<fs::path>& http_helper_program() {
  return helper_setting();
}

int run_http_helper() {
  std::string input;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 1;
    if (got == 0) break;
    input.append(buffer, static_cast<std::size_t>(got));
  }
  const auto request = http_wire::decode_request(input);
  if (!request) {
    write_all(STDOUT_FILENO,
              http_wire::end_frame(std::unexpected(
                  Error(ErrorKind::network,
                        "request: the HTTP helper could not read it: " + request.error()))));
    return 1;
  }
  const auto relay = [](const std::string& frame) -> std::expected<void, Error> {
    if (auto written = write_all(STDOUT_FILENO, frame); !written) {
      return std::unexpected("the program no longer listens: " + written.error());
    }
    return {};
  };
  const StreamReceiver receiver{
      .on_response =
          [&](const StreamResponse& response) {
            return relay(http_wire::response_frame(response));
          },
      .on_body = [&](std::span<const char> piece) { return relay(http_wire::body_frame(piece)); },
  };
  const auto outcome = http_stream_here(*request, receiver);
  const auto told =
      write_all(STDOUT_FILENO, http_wire::end_frame(outcome ? std::expected<void, Error>{}
                                                            : std::unexpected(outcome.error())));
  return told ? 0 : 1;
}

std::expected<StreamResponse, Error> http_stream_in_helper(const fs::path& helper,
                                                           const StreamRequest& request,
                                                           const StreamReceiver& receiver) {
  const auto failed_to_start = [&](int error) {
    return std::unexpected(Error(
        ErrorKind::network,
        "request: cannot start the HTTP helper " + helper.string() + ": " + os_error_text(error)));
  };
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return failed_to_start(errno);
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);

  // The socket as standard input and output, standard error shared, and no other descriptor of
  // this process (some of the toolkit's are not close-on-exec) held open by the helper.
  SpawnFileActions actions;
  CleanSpawnAttributes attributes;
  if (!actions.valid() || !attributes.valid() ||
      posix_spawn_file_actions_adddup2(actions.get(), theirs.get(), STDIN_FILENO) != 0 ||
      posix_spawn_file_actions_adddup2(actions.get(), theirs.get(), STDOUT_FILENO) != 0 ||
      posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1) != 0) {
    return failed_to_start(ENOMEM);
  }
  std::string program = helper.string();
  std::string flag(kHttpHelperFlag);
  char* argv[] = {program.data(), flag.data(), nullptr};
  pid_t pid = -1;
  if (const int rc =
          ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv, environ);
      rc != 0) {
    return failed_to_start(rc);
  }
  ChildProcess child(pid);
  theirs.reset();

  // Should the helper end before it has read all of this, its answer below says why.
  if (send_all(ours.get(), http_wire::encode_request(request))) ::shutdown(ours.get(), SHUT_WR);

  http_wire::FrameReader reader;
  std::optional<StreamResponse> response;
  const auto quiet_limit = request.connect_timeout + request.stall_timeout + kHelperGrace;
  auto last_heard = Clock::now();
  // Once a response has begun, a failure is one of reading its body.
  const auto failure = [&](const std::string& text) {
    return std::unexpected(Error(ErrorKind::network, (response ? "read: " : "request: ") + text));
  };
  for (;;) {
    if (request.stop != nullptr && request.stop->load(std::memory_order_relaxed)) {
      child.kill_and_wait();
      return std::unexpected(Error(ErrorKind::closing, std::string(kTransferCancelled)));
    }
    pollfd waiting{ours.get(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, kStopPollMs);
    if (ready < 0 && errno != EINTR) {
      child.kill_and_wait();
      return failure("waiting for the HTTP helper: " + os_error_text(errno));
    }
    if (ready <= 0) {
      if (Clock::now() - last_heard <= quiet_limit) continue;
      child.kill_and_wait();
      return std::unexpected(Error(ErrorKind::stalled, std::string(kTransferStalled)));
    }
    char buffer[64 * 1024];
    const ssize_t got = ::recv(ours.get(), buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Closed without an end frame: it has ended, or is about to.
      const int status = child.kill_and_wait();
      return failure("the HTTP helper ended without an answer: " + ending(status));
    }
    last_heard = Clock::now();
    reader.append(std::string_view(buffer, static_cast<std::size_t>(got)));
    for (;;) {
      auto frame = reader.next();
      if (!frame) {
        child.kill_and_wait();
        return failure("the HTTP helper answered " + frame.error());
      }
      if (!*frame) break;
      std::expected<void, Error> taken;
      switch ((*frame)->kind) {
        case http_wire::Frame::Kind::response:
          response = (*frame)->response;
          taken = guarded_receiver_call([&] { return receiver.on_response(*response); });
          break;
        case http_wire::Frame::Kind::body:
          taken = guarded_receiver_call([&] { return receiver.on_body((*frame)->body); });
          break;
        case http_wire::Frame::Kind::end:
          // Everything is in; the helper's own exit (libcurl's clean-up, resolver threads) is
          // not waited for.
          child.kill_and_wait();
          if ((*frame)->error) return std::unexpected(std::move(*(*frame)->error));
          if (!response) return failure("the HTTP helper answered no response");
          return *response;
      }
      if (!taken) {
        child.kill_and_wait();
        return std::unexpected(std::move(taken.error()));
      }
    }
  }
}

}  // namespace verbolt
