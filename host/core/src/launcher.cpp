/*
 * Opens a web address by starting the desktop's launcher with it and waiting until that exits. The
 * scheme is checked before anything is started, and each failure comes back as text naming the
 * step that failed.
 */
#include "verbolt/launcher.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "child_process.hpp"
#include "verbolt/text.hpp"

extern char** environ;

namespace verbolt {
namespace {

constexpr const char* kLauncher = "xdg-open";

// The scheme per RFC 3986: a letter, then letters, digits, "+", "-" or ".", up to the ":".
std::string lower_case_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    const bool allowed =
        std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return {};
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  return scheme;
}

std::string describe_call(const std::string& url) {
  return std::string("launcher \"") + kLauncher + "\" with argument \"" + url + "\"";
}

}  // namespace

std::expected<void, std::string> open_url(const std::string& url) {
  // Update addresses come from a server: only web addresses may reach the launcher.
  if (const auto scheme = lower_case_scheme(url); scheme != "http" && scheme != "https") {
    return std::unexpected("open: refused \"" + url +
                           "\": only http and https addresses are opened");
  }

  SpawnFileActions actions;
  if (!actions.valid()) return std::unexpected("open: " + os_error_text(ENOMEM));
  // The launcher gets /dev/null for its three standard streams, so it neither reads this program's
  // input nor mixes into its output.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int flags = fd == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    // The posix_spawn functions return their error code, so rc is reported here and not errno.
    if (const int rc = posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", flags, 0);
        rc != 0) {
      return std::unexpected("open: " + os_error_text(rc));
    }
  }

  // argv needs writable characters, hence the copies. The address is one argument of its own and
  // no shell splits or expands it.
  std::string launcher = kLauncher;
  std::string argument = url;
  char* argv[] = {launcher.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (const int rc = posix_spawnp(&child, kLauncher, actions.get(), nullptr, argv, environ);
      rc != 0) {
    return std::unexpected("open: cannot start " + describe_call(url) + ": " + os_error_text(rc));
  }

  const int status = wait_for_child(child);
  if (status < 0) {
    return std::unexpected("open: waiting for " + describe_call(url) + ": " + os_error_text(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  // An exit code can be read only after a normal exit; the signal number below applies to the
  // remaining case.
  if (WIFEXITED(status)) {
    return std::unexpected("open: " + describe_call(url) + " exited with status " +
                           std::to_string(WEXITSTATUS(status)));
  }
  return std::unexpected("open: " + describe_call(url) + " was ended by signal " +
                         std::to_string(WTERMSIG(status)));
}

}  // namespace verbolt
