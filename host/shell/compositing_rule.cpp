#include "compositing_rule.hpp"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace verbolt::shell {

// Without a GPU every GL context is Mesa's software rasteriser (llvmpipe), and WebKit's
// accelerated compositing then composites the page's layers through it: measured under Xvfb with
// tools/bench-startup.mjs, that costs the deck list's first frame, ~70 MB of memory and the
// compilation of its shaders into $XDG_CACHE_HOME/mesa_shader_cache on a first start (which then
// took twice as long as the next). So on a machine without a DRM render node the web view draws
// without compositing mode, unless the user set the variable (0 turns compositing back on).
// With a GPU nothing changes.
void avoid_software_compositing_without_gpu() {
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) return;
  }
  // Set before WebKit reads it and before any thread exists; the web processes inherit it.
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", /*overwrite=*/FALSE);
}

}  // namespace verbolt::shell
