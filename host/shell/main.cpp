// The program entry: build the application context, then hand over to the window shell.

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "compositing_rule.hpp"
#include "shell.hpp"
#include "verbolt/build_settings.hpp"
#include "verbolt/daily_reminder.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/http_helper.hpp"
#include "verbolt/program_check.hpp"
#include "verbolt/reminder_run.hpp"
#include "verbolt/startup_thread.hpp"

namespace {

verbolt::shell::ShellOptions read_options([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  verbolt::shell::ShellOptions options;
#ifdef VERBOLT_AUTOMATION
  // Test builds honour exactly one argument; release builds read none at all.
  for (int index = 1; index < argc; ++index) {
    if (std::string_view(argv[index]) == "--automation") options.automation = true;
  }
#endif
  return options;
}

// `verbolt --version`, answered before any GTK or WebKit set-up so it needs no display: the
// updater runs a new program this way before it replaces the installed one.
bool answered_version(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != "--version") return false;
  std::string_view version = verbolt::build::kVersion;
#ifdef VERBOLT_AUTOMATION
  // Test builds may answer as another release, so the update tests can offer a copy of this
  // program as a newer one and still start what they installed.
  if (const char* stand_in = std::getenv("VERBOLT_TEST_REPORTED_VERSION"); stand_in && *stand_in) {
    version = stand_in;
  }
#endif
  std::puts(verbolt::version_line(version).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (answered_version(argc, argv)) return 0;
  // The program's own HTTP helper, started by the requests below; no GTK, no display.
  if (argc == 2 && std::string_view(argv[1]) == verbolt::kHttpHelperFlag) {
    return verbolt::run_http_helper();
  }
  // The daily reminder, run by the user's timer while no window may be open; no GTK either.
  if (argc == 2 && std::string_view(argv[1]) == verbolt::kRemindFlag) {
    return verbolt::run_daily_reminder(verbolt::application_data_dir(verbolt::build::kIdentifier));
  }
  // This very build, even once an installed update has replaced the file on disk.
  verbolt::use_http_helper("/proc/self/exe");
  verbolt::shell::avoid_software_compositing_without_gpu();
  const verbolt::shell::ShellOptions options = read_options(argc, argv);
  return verbolt::run_with_startup_context([&](const verbolt::AppContext& context) {
    return verbolt::shell::run_shell(context, options);
  });
}
