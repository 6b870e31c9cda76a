#pragma once

// The one entry point of a window shell. Everything that touches a GUI toolkit or web view lives
// behind it, so another platform's shell (Cocoa and WKWebView) can sit beside the GTK one.

#include "verbolt/app_context.hpp"

namespace verbolt::shell {

struct ShellOptions {
  // Lets a WebDriver session drive the window. Only test builds ever set it.
  bool automation = false;
};

// Opens the main window, serves the interface and answers host commands until the window is
// closed. Returns the process exit status.
int run_shell(const AppContext& context, const ShellOptions& options);

}  // namespace verbolt::shell
