#pragma once

#include <gtk/gtk.h>

#include "gobject_ref.hpp"
#include "verbolt/window_control.hpp"

namespace verbolt::shell {

// Resizes the window labelled "main" and shows the native file dialogs over it. The shell tells it
// which window that is; once the window is gone, commands get "no main window".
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
  // GtkFileChooserNative: the desktop portal's dialog where GTK uses the portal (in a sandbox, or
  // with GTK_USE_PORTAL=1 as some desktops set it), else GTK's own. One at a time; another
  // request while one is open is answered with an error.
  void choose_file_to_save(std::string_view suggested_name, FileChosen done) override;
  void choose_file_to_open(FileChosen done) override;
  void choose_folder(FileChosen done) override;

 private:
  void forget_main_window();
  void show_dialog(GtkFileChooserAction action, std::string_view suggested_name, FileChosen done);
  // noexcept: only a failed allocation can throw here; it ends the program instead of unwinding
  // through GLib.
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer self) noexcept;

  GtkWindow* main_window_ = nullptr;         // weak pointer, cleared by GObject on finalization
  GObjectRef<GtkFileChooserNative> dialog_;  // the open dialog, if any
  FileChosen chosen_;                        // its answer
  // Declared last so the handler is disconnected before anything it uses goes away.
  SignalConnection response_;
};

}  // namespace verbolt::shell
