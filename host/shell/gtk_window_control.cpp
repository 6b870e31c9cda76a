#include "gtk_window_control.hpp"

#include <string>

namespace verbolt::shell {
namespace {

// X11 coordinates are 16-bit signed, and GTK's sizes are ints: a larger request cannot be met.
constexpr std::uint32_t kLargestLogicalSize = 32767;

}  // namespace

GtkWindowControl::~GtkWindowControl() {
  response_ = SignalConnection();
  if (dialog_) gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_.get()));
  forget_main_window();
}

void GtkWindowControl::set_minimum_size(GtkWindow* window) {
  GdkGeometry geometry{};
  geometry.min_width = kMinimumWidth;
  geometry.min_height = kMinimumHeight;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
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
  const int factor = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  const std::uint32_t scale = factor > 0 ? static_cast<std::uint32_t>(factor) : 1;
  const std::uint32_t logical_width = width / scale;
  const std::uint32_t logical_height = height / scale;
  if (logical_width > kLargestLogicalSize || logical_height > kLargestLogicalSize) {
    return std::unexpected("resize: " + std::to_string(width) + "x" + std::to_string(height) +
                           " is larger than the window system allows");
  }

  if (logical_width < kMinimumWidth || logical_height < kMinimumHeight) {
    return std::unexpected("resize: " + std::to_string(width) + "x" + std::to_string(height) +
                           " is smaller than the window's minimum of " +
                           std::to_string(kMinimumWidth * scale) + "x" +
                           std::to_string(kMinimumHeight * scale));
  }

  // The window's only child is the web view, so this is the content size. A maximized or
  // full-screen window keeps its size until restored; it is restored, or the command would
  // answer success and change nothing.
  if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
      surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
    gtk_window_unfullscreen(window);
  }
  if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
  gtk_window_resize(window, static_cast<int>(logical_width), static_cast<int>(logical_height));
  return {};
}

void GtkWindowControl::choose_file_to_save(std::string_view suggested_name, FileChosen done) {
  show_dialog(GTK_FILE_CHOOSER_ACTION_SAVE, suggested_name, std::move(done));
}

void GtkWindowControl::choose_file_to_open(FileChosen done) {
  show_dialog(GTK_FILE_CHOOSER_ACTION_OPEN, {}, std::move(done));
}

void GtkWindowControl::choose_folder(FileChosen done) {
  show_dialog(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, std::move(done));
}

void GtkWindowControl::show_dialog(GtkFileChooserAction action, std::string_view suggested_name,
                                   FileChosen done) {
  GtkWindow* window = main_window();
  if (window == nullptr) {
    done(std::unexpected(std::string("no main window")));
    return;
  }
  if (dialog_) {
    done(std::unexpected(std::string("a file dialog is already open")));
    return;
  }
  // No title or button labels of our own: GTK's defaults come in the desktop's language.
  dialog_ = GObjectRef<GtkFileChooserNative>::adopt(
      gtk_file_chooser_native_new(nullptr, window, action, nullptr, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_.get());
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, std::string(suggested_name).c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), TRUE);
  chosen_ = std::move(done);
  response_ = SignalConnection(dialog_.get(), "response", G_CALLBACK(on_response), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
}

void GtkWindowControl::on_response(GtkNativeDialog*, gint response, gpointer data) noexcept {
  auto* self = static_cast<GtkWindowControl*>(data);
  // Taken first: the answer may open the next dialog.
  const auto dialog = std::exchange(self->dialog_, GObjectRef<GtkFileChooserNative>());
  FileChosen done = std::exchange(self->chosen_, FileChosen());
  self->response_ = SignalConnection();
  if (response != GTK_RESPONSE_ACCEPT) {
    done(FileChoice(std::nullopt));
    return;
  }
  const GCharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.get())));
  if (file == nullptr) {
    done(std::unexpected(std::string("the chosen file is not on this computer's file system")));
    return;
  }
  done(FileChoice(std::filesystem::path(file.get())));
}

}  // namespace verbolt::shell
