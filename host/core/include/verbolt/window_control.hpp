#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace verbolt {

// Implemented by the window shell.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  // Sets the inner size of the window labelled "main", in physical pixels.
  // Errors: "no main window" when it is gone, or "resize: <shell's description>".
  virtual std::expected<void, std::string> resize_main_window(std::uint32_t width,
                                                              std::uint32_t height) = 0;
};

}  // namespace verbolt
