#include "web_process_recovery.hpp"

#include "scheme_handler.hpp"

namespace verbolt::shell {
namespace {

// A second end within this time of the first shows the message instead of another reload.
constexpr gint64 kRepeatWindowMicroseconds = gint64{10} * G_USEC_PER_SEC;
constexpr int kMessageMargin = 24;

const char* describe(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended by the program";
  }
  return "ended";
}

}  // namespace

void WebProcessRecovery::attach(GtkWindow* window, WebKitWebView* view) {
  g_object_set_data_full(
      G_OBJECT(window), "verbolt-web-process-recovery", new WebProcessRecovery(window, view),
      [](gpointer recovery) { delete static_cast<WebProcessRecovery*>(recovery); });
}

WebProcessRecovery::WebProcessRecovery(GtkWindow* window, WebKitWebView* view)
    : window_(window),
      view_(GObjectRef<WebKitWebView>::retain(view)),
      terminated_(view, "web-process-terminated", G_CALLBACK(on_terminated), this) {}

void WebProcessRecovery::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer self) noexcept {
  // The program never ends a web process itself; whoever did (a test driver) wants it ended.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* recovery = static_cast<WebProcessRecovery*>(self);
  const gint64 now = g_get_monotonic_time();
  const bool again =
      recovery->last_end_ != 0 && now - recovery->last_end_ < kRepeatWindowMicroseconds;
  recovery->last_end_ = now;
  if (again) {
    g_printerr("verbolt: the page's web process %s again within 10 s; not reloading\n",
               describe(reason));
    recovery->show_error();
    return;
  }
  g_printerr("verbolt: the page's web process %s; reloading the start page\n", describe(reason));
  recovery->reload();
}

void WebProcessRecovery::reload() {
  webkit_web_view_load_uri(view_.get(), kStartPage);
}

void WebProcessRecovery::show_error() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(box, kMessageMargin);
  gtk_widget_set_margin_end(box, kMessageMargin);

  GtkWidget* label = gtk_label_new(
      "Verbolt's page stopped working twice in a row.\n"
      "Your saved answers are safe. Try again, or close Verbolt and start it again.");
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_container_add(GTK_CONTAINER(box), label);

  GtkWidget* button = gtk_button_new_with_label("Try again");
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  gtk_container_add(GTK_CONTAINER(box), button);
  try_again_ = SignalConnection(button, "clicked", G_CALLBACK(on_try_again), this);

  // The window lets go of the view here; view_ keeps it for the next try.
  gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
  gtk_container_add(GTK_CONTAINER(window_), box);
  gtk_widget_show_all(box);
  gtk_widget_grab_focus(button);
}

void WebProcessRecovery::on_try_again(GtkButton*, gpointer self) noexcept {
  auto* recovery = static_cast<WebProcessRecovery*>(self);
  recovery->last_end_ = g_get_monotonic_time();
  // Disconnected before the button goes with the message.
  recovery->try_again_ = SignalConnection();
  // The message goes with its button; the window takes the view back.
  gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(recovery->window_)));
  gtk_container_add(GTK_CONTAINER(recovery->window_), GTK_WIDGET(recovery->view_.get()));
  recovery->reload();
  gtk_widget_grab_focus(GTK_WIDGET(recovery->view_.get()));
}

}  // namespace verbolt::shell
