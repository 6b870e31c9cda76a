// The program entry: build the application context, then hand over to the window shell.

#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "shell.hpp"
#include "verbolt/build_settings.hpp"
#include "verbolt/program_check.hpp"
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

// Without a GPU every GL context is Mesa's software rasteriser (llvmpipe), and WebKit's
// accelerated compositing then composites the page's layers through it: measured under Xvfb with
// tools/bench-startup.mjs, that costs the deck list's first frame, ~70 MB of memory and the
// compilation of its shaders into $XDG_CACHE_HOME/mesa_shader_cache on a first start (which then
// took twice as long as the next). So on a machine without a DRM render node the web view draws
// without compositing mode, unless the user set the variable (0 turns compositing back on).
// GTK keeps its GL renderer: its cairo renderer starts faster and lighter still, but it delayed
// every answer in the trainer several-fold (tools/bench-answer.mjs), which a learner feels on
// each card. With a GPU nothing changes.
void avoid_software_compositing_without_gpu() {
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return;
  }
  // Set before WebKit reads it and before any thread exists; the web processes inherit it.
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", /*overwrite=*/FALSE);
}

}  // namespace

// `verbolt --version`, answered before any GTK or WebKit set-up so it needs no display: the
// updater runs a new program this way before it replaces the installed one.
bool answered_version(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != "--version") return false;
  std::puts(verbolt::version_line(verbolt::build::kVersion).c_str());
  return true;
}

int main(int argc, char** argv) {
  if (answered_version(argc, argv)) return 0;
  avoid_software_compositing_without_gpu();
  const verbolt::shell::ShellOptions options = read_options(argc, argv);
  return verbolt::run_with_startup_context([&](const verbolt::AppContext& context) {
    return verbolt::shell::run_shell(context, options);
  });
}
