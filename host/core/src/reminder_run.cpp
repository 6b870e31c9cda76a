/*
 * Runs one reminder from reading its record to an exit status, and starts programs that outlive
 * the caller. run_daily_reminder reads the reminder record, counts the due phrases in the data
 * document, shows a notification if reminder_note yields one, and starts this same program again
 * through own_program and start_detached when the notification is opened. Faults go to stderr, and
 * the first one ends the run.
 */
#include "verbolt/reminder_run.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <system_error>

#include "verbolt/build_settings.hpp"
#include "verbolt/daily_reminder.hpp"
#include "verbolt/desktop_notification.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;

// How long the learner has to answer before the notification goes and the run ends.
constexpr std::chrono::minutes kAnswerBound{10};

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Falls back to the /proc link itself, which still leads exec to this program because the forked
// child runs the same file.
fs::path own_program() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path("/proc/self/exe") : program;
}

// Missing or unreadable input ends with status 0; only a failed notification or a failed start
// gives 1.
int run_daily_reminder(const DataDirectory& data_dir) {
  if (!data_dir) {
    std::fprintf(stderr, "[remind] no data directory: %s\n", data_dir.error().c_str());
    return 0;
  }
  auto record_text = read_text_file(*data_dir / kReminderFile);
  if (!record_text) {
    std::fprintf(stderr, "[remind] no reminder file: %s\n", record_text.error().c_str());
    return 0;
  }
  const auto record = parse_reminder_record(*record_text);
  if (!record) {
    std::fprintf(stderr, "[remind] the reminder file is not readable\n");
    return 0;
  }
  // Read once, so the due count and the UTC day below belong to the same moment, even around
  // midnight.
  const std::int64_t now = now_seconds();
  std::size_t due = 0;
  // No data document yet: nothing has been studied, so nothing is due.
  if (std::error_code error; fs::exists(*data_dir / "app_data.json", error)) {
    auto document = read_text_file(*data_dir / "app_data.json");
    auto count =
        document
            ? due_phrase_count(*document, now)
            : std::expected<std::size_t, ReminderFault>(std::unexpected(ReminderFault::malformed));
    if (!count) {
      std::fprintf(stderr, "[remind] the data document is not readable\n");
      return 0;
    }
    due = *count;
  }
  const auto note = reminder_note(*record, due, utc_day(now));
  if (!note) return 0;
  auto outcome = show_notification(*note, build::kIdentifier, kAnswerBound);
  if (!outcome) {
    std::fprintf(stderr, "[remind] no notification: %s\n", outcome.error().detail.c_str());
    return 1;
  }
  if (*outcome != NotificationOutcome::opened) return 0;
  if (auto started = start_detached(own_program(), {}); !started) {
    std::fprintf(stderr, "[remind] %s\n", started.error().c_str());
    return 1;
  }
  return 0;
}

// Forks twice: the caller reaps the short-lived child, and the grandchild that becomes the program
// is left for the system to adopt and reap. Success tells that the second fork worked, not how
// exec went.
std::expected<void, std::string> start_detached(const fs::path& program,
                                                const std::vector<std::string>& args) {
  // Everything exec needs is made before the fork: after it, only async-signal-safe calls.
  std::string path = program.string();
  // argv points into these strings, so words must stay alive and unchanged until exec; the path
  // itself is argv[0].
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) return std::unexpected("start: " + os_error_text(errno));
  if (child == 0) {
    // The calling thread may block signals the new program must receive.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected("start: " + path + " could not be started");
  }
  return {};
}

}  // namespace verbolt
