#pragma once

#include <gtk/gtk.h>

#include "verbolt/window_control.hpp"

namespace verbolt::shell {

// Resizes the window labelled "main". The shell tells it which window that is; once the window
// is gone, commands get "no main window".
class GtkWindowControl final : public WindowControl {
 public:
  GtkWindowControl() = default;
  GtkWindowControl(const GtkWindowControl&) = delete;
  GtkWindowControl& operator=(const GtkWindowControl&) = delete;
  ~GtkWindowControl() override;

  // The smallest content size, in logical pixels, at which every screen of the interface fits.
  static constexpr std::uint32_t kMinimumWidth = 800;
  static constexpr std::uint32_t kMinimumHeight = 600;
  // Keeps the window from being made smaller than that.
  static void set_minimum_size(GtkWindow* window);

  void set_main_window(GtkWindow* window);
  // The window labelled "main" while it is shown, else null.
  GtkWindow* main_window() const;

  std::expected<void, std::string> resize_main_window(std::uint32_t width,
                                                      std::uint32_t height) override;

 private:
  void forget_main_window();

  GtkWindow* main_window_ = nullptr;  // weak pointer, cleared by GObject on finalization
};

}  // namespace verbolt::shell
