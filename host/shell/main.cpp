// The program entry: build the application context, then hand over to the window shell.

#include <cstdio>
#include <string_view>

#include "shell.hpp"
#include "verbolt/startup_thread.hpp"

namespace {

constexpr int kContextFailureStatus = 101;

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

}  // namespace

int main(int argc, char** argv) {
  const verbolt::shell::ShellOptions options = read_options(argc, argv);

  auto context = verbolt::build_on_startup_thread();
  if (!context) {
    std::fprintf(stderr, "the generated application context failed during its creation: %s\n",
                 context.error().c_str());
    return kContextFailureStatus;
  }
  return verbolt::shell::run_shell(*context, options);
}
