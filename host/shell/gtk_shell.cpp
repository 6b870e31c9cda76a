// The GTK 3 / WebKit2GTK 4.1 shell: one application, one main window, the interface scheme and
// the command bridge.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <vector>

#include "glib_main_thread.hpp"
#include "gobject_ref.hpp"
#include "gtk_window_control.hpp"
#include "scheme_handler.hpp"
#include "script_bridge.hpp"
#include "shell.hpp"
#include "verbolt/command_router.hpp"
#include "web_process_recovery.hpp"
#include "web_view_environment.hpp"

#ifdef VERBOLT_AUTOMATION
#include "automation.hpp"
#endif

namespace verbolt::shell {
namespace {

constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 900;
constexpr const char* kMainWindowLabel = "main";

class GtkShell {
 public:
  GtkShell(const AppContext& context, const ShellOptions& options)
      : context_(context),
        options_(options),
        router_(context, main_thread_, window_control_),
        application_(GObjectRef<GtkApplication>::adopt(
            gtk_application_new(context.identifier.c_str(), application_flags(options)))),
        environment_(context, options.automation),
        bridge_(router_, main_thread_, options.automation) {
    connections_.emplace_back(application_.get(), "startup", G_CALLBACK(on_startup), this);
    connections_.emplace_back(application_.get(), "activate", G_CALLBACK(on_activate), this);
#ifdef VERBOLT_AUTOMATION
    if (options_.automation) {
      automation_.emplace(environment_.web_context(), context_,
                          [this] { return open_window(/*controlled_by_automation=*/true); });
    }
#endif
  }

  int run() {
    GError* raw_error = nullptr;
    if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &raw_error)) {
      ErrorPtr error(raw_error);
      g_printerr("fatal: the application could not be started: %s\n", error->message);
      return 1;
    }
    router_.remove_update_leftovers();
    // Under automation the window comes from the WebDriver session, which asks for it a moment
    // after start-up; until then the application must not quit for want of a window.
    if (options_.automation) {
      g_application_hold(G_APPLICATION(application_.get()));
      holding_for_automation_ = true;
    }
    // No arguments are passed on: the program takes none, and GApplication must not reject
    // (or act on) anything it finds there.
    return g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
  }

 private:
  static GApplicationFlags application_flags(const ShellOptions& options) {
    // A second launch raises the running window. WebDriver sessions each start their own
    // process, and one may start while the previous one is still shutting down.
    return options.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  }

  // Docks and task bars match a window to its desktop entry by the class of its WM_CLASS, which
  // the entry names (StartupWMClass): the application id, as its file name. Set after GTK's own
  // start-up, which sets it from the program name. The program name stays "verbolt": it is
  // also the application's name on the accessibility bus.
  static void on_startup(GApplication*, gpointer data) noexcept {
    gdk_set_program_class(static_cast<GtkShell*>(data)->context_.identifier.c_str());
  }

  // noexcept: opening the window can throw only for want of memory, which then ends the program
  // here instead of unwinding through GLib.
  static void on_activate(GApplication*, gpointer data) noexcept {
    auto* self = static_cast<GtkShell*>(data);
    if (self->options_.automation) return;
    if (GtkWindow* main_window = self->window_control_.main_window()) {
      gtk_window_present(main_window);
      return;
    }
    self->open_window(/*controlled_by_automation=*/false);
  }

  static void on_view_close(WebKitWebView*, gpointer window) {
    // Without this, window.close() and WebDriver's closing of a window would do nothing.
    gtk_widget_destroy(GTK_WIDGET(window));
  }

  // Opens a window showing the start page. The first one is the window labelled "main".
  WebKitWebView* open_window(bool controlled_by_automation) {
    GtkWidget* window = gtk_application_window_new(application_.get());
    // No application menu or menu bar of our own.
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
    gtk_window_set_title(GTK_WINDOW(window), context_.product_name.c_str());
    // The installed icon is named after the application id (see the desktop entry).
    gtk_window_set_icon_name(GTK_WINDOW(window), context_.identifier.c_str());
    // The size whenever the window is not maximized.
    gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
    gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
    GtkWindowControl::set_minimum_size(GTK_WINDOW(window));
    gtk_window_set_decorated(GTK_WINDOW(window), TRUE);
    gtk_window_maximize(GTK_WINDOW(window));
    // No theme is forced: GTK follows the desktop's light or dark setting, and the interface
    // draws its own theme.

    WebKitWebView* view = environment_.create_view(controlled_by_automation);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The view lives inside the window, so this connection cannot outlive either.
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
    bridge_.attach_view(view);
    WebProcessRecovery::attach(GTK_WINDOW(window), view);

    if (window_control_.main_window() == nullptr) {
      gtk_widget_set_name(window, kMainWindowLabel);
      window_control_.set_main_window(GTK_WINDOW(window));
    }

    webkit_web_view_load_uri(view, kStartPage);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    gtk_widget_grab_focus(GTK_WIDGET(view));

    if (holding_for_automation_) {
      // The window now keeps the application alive; closing it ends the program.
      holding_for_automation_ = false;
      g_application_release(G_APPLICATION(application_.get()));
    }
    return view;
  }

  const AppContext& context_;
  ShellOptions options_;
  GlibMainThread main_thread_;
  GtkWindowControl window_control_;
  CommandRouter router_;
  GObjectRef<GtkApplication> application_;
  WebViewEnvironment environment_;
  ScriptBridge bridge_;
  bool holding_for_automation_ = false;
#ifdef VERBOLT_AUTOMATION
  std::optional<AutomationSupport> automation_;
#endif
  // Declared last so the handlers are disconnected before anything they use goes away.
  std::vector<SignalConnection> connections_;
};

}  // namespace

int run_shell(const AppContext& context, const ShellOptions& options) {
  GtkShell shell(context, options);
  return shell.run();
}

}  // namespace verbolt::shell
