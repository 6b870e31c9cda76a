#pragma once

namespace verbolt::shell {

// The drawing rule without a GPU: sets WEBKIT_DISABLE_COMPOSITING_MODE=1 unless the machine has
// a DRM render node or the variable is set already. Call first thing in main, before any thread
// exists; the start-up benchmark's minimal program applies the same rule.
void avoid_software_compositing_without_gpu();

}  // namespace verbolt::shell
