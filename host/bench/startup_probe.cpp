// Preload library of the start-up benchmark (LD_PRELOAD=verbolt_startup_probe.so). It wraps
// webkit_web_view_load_uri: before the first page load it adds the script named by
// VERBOLT_PROBE_SCRIPT to the view's user content manager (top frame, document start) and
// prints every message that script posts to the handler "verboltProbe" as one line on standard
// output: "probe <JSON>". The program itself is unchanged, and no WebDriver session alters its
// start-up.

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kHandler = "verboltProbe";

// WebKit starts its helper processes with this process's environment; they must not load the
// probe too.
[[gnu::constructor]] void forget_preload() {
  unsetenv("LD_PRELOAD");
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* json = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
  std::printf("probe %s\n", json != nullptr ? json : "null");
  std::fflush(stdout);
  g_free(json);
}

void attach_probe(WebKitWebView* view) {
  const char* path = std::getenv("VERBOLT_PROBE_SCRIPT");
  if (path == nullptr) return;
  gchar* source = nullptr;
  GError* error = nullptr;
  if (!g_file_get_contents(path, &source, nullptr, &error)) {
    std::fprintf(stderr, "probe: %s\n", error->message);
    g_error_free(error);
    return;
  }
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_free(source);
  webkit_user_content_manager_register_script_message_handler(manager, kHandler);
  g_signal_connect(manager, "script-message-received::verboltProbe", G_CALLBACK(on_message),
                   nullptr);
}

}  // namespace

extern "C" void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  using LoadUri = void (*)(WebKitWebView*, const gchar*);
  static const auto real = reinterpret_cast<LoadUri>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  static bool attached = false;
  if (!attached) {
    attached = true;
    attach_probe(view);
  }
  real(view, uri);
}
