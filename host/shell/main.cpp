// The program entry: build the application context, then hand over to the window shell.

#include <glib.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "shell.hpp"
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

// Without a GPU, every GL context is Mesa's software rasteriser (llvmpipe), and drawing through it
// costs more than drawing on the CPU directly (tools/bench-startup.mjs, under Xvfb): GTK's GL
// renderer holds ~70 MB more than its cairo renderer, WebKit's Skia rasterises the page through
// llvmpipe shaders (the deck list's first frame ~2x slower), and both compile those shaders into
// $XDG_CACHE_HOME/mesa_shader_cache on a first start (then ~2x slower than the next start). So on
// a machine without a DRM render node GTK draws with cairo and WebKit paints on the CPU (its
// compositing stays on), unless the user set either variable. With a GPU both keep their GL
// paths, which hand the web view's frames to the window without copying them to the CPU.
void prefer_cpu_drawing_without_gpu() {
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return;
  }
  // Set before GTK and WebKit read them and before any thread exists; WebKit's web processes
  // inherit the environment.
  g_setenv("GSK_RENDERER", "cairo", /*overwrite=*/FALSE);
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", /*overwrite=*/FALSE);
}

}  // namespace

int main(int argc, char** argv) {
  prefer_cpu_drawing_without_gpu();
  const verbolt::shell::ShellOptions options = read_options(argc, argv);
  return verbolt::run_with_startup_context([&](const verbolt::AppContext& context) {
    return verbolt::shell::run_shell(context, options);
  });
}
