#include "gtk_window_control.hpp"

#include <string>

namespace verbolt::shell {
namespace {

// X11 coordinates are 16-bit signed, and GTK's sizes are ints: a larger request cannot be met.
constexpr std::uint32_t kLargestLogicalSize = 32767;

}  // namespace

GtkWindowControl::~GtkWindowControl() {
  forget_main_window();
}

void GtkWindowControl::set_main_window(GtkWindow* window) {
  forget_main_window();
  main_window_ = window;
  if (main_window_ != nullptr) {
    g_object_add_weak_pointer(G_OBJECT(main_window_), reinterpret_cast<gpointer*>(&main_window_));
  }
}

void GtkWindowControl::forget_main_window() {
  if (main_window_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(main_window_),
                                 reinterpret_cast<gpointer*>(&main_window_));
    main_window_ = nullptr;
  }
}

GtkWindow* GtkWindowControl::main_window() const {
  // A destroyed window may live on a little while something still holds a reference; it is
  // gone for the learner as soon as it is no longer realized.
  if (main_window_ == nullptr || !gtk_widget_get_realized(GTK_WIDGET(main_window_))) return nullptr;
  return main_window_;
}

std::expected<void, std::string> GtkWindowControl::resize_main_window(std::uint32_t width,
                                                                      std::uint32_t height) {
  GtkWindow* window = main_window();
  if (window == nullptr) return std::unexpected(std::string("no main window"));

  // Commands speak physical pixels, GTK logical ones.
  const auto scale = static_cast<std::uint32_t>(gtk_widget_get_scale_factor(GTK_WIDGET(window)));
  const std::uint32_t logical_width = width / (scale > 0 ? scale : 1);
  const std::uint32_t logical_height = height / (scale > 0 ? scale : 1);
  if (logical_width > kLargestLogicalSize || logical_height > kLargestLogicalSize) {
    return std::unexpected("resize: " + std::to_string(width) + "x" + std::to_string(height) +
                           " is larger than the window system allows");
  }

  // GTK 4 has no resize call: on a shown window, a new default size is a resize request. The
  // window's only child is the web view, so this is the content size. A maximized or full-screen
  // window ignores its default size until restored; it is restored, or the command would answer
  // success and change nothing.
  gtk_window_set_default_size(window, static_cast<int>(logical_width),
                              static_cast<int>(logical_height));
  if (gtk_window_is_fullscreen(window)) gtk_window_unfullscreen(window);
  if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
  return {};
}

}  // namespace verbolt::shell
