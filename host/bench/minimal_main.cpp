// The smallest program the start-up benchmark compares Verbolt with: the same start-up thread and
// core library, the same toolkit and drawing rule, one GTK 3 window of the same size with a
// WebKit2GTK 4.1 view on persistent website data, showing a small page (one style sheet, one module
// that draws seven cards) from a custom scheme. Anything Verbolt takes beyond this is the
// interface's and the shell's own. With --pulse the page also shows one icon pulsing like the 7-day
// streak badge, the floor the idle benchmark compares the program's animated badge with. With
// --page DIR --script FILE it shows the staged interface in DIR instead (its start page, style
// sheet, fonts and pictures, read from disk), FILE standing in for the page's script "app.js":
// what the specified page costs to draw with none of the program's logic or data behind it.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "compositing_rule.hpp"
#include "verbolt/file_request.hpp"
#include "verbolt/startup_thread.hpp"

namespace {

constexpr const char* kIdentifier = "com.verbolt.bench-minimal";

constexpr std::string_view kIndex = R"(<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>Minimal</title>
  <link rel="stylesheet" href="style.css">
  <script type="module" src="main.js"></script>
</head>
<body><h1>Decks</h1><div id="list"></div></body>
</html>
)";

constexpr std::string_view kStyle =
    R"(body { font-family: sans-serif; background: #1e1e2e; color: #eee; }
#list { max-width: 720px; margin: 0 auto; }
.card { padding: 14px; border-top: 1px solid #444; font-size: 18px; }
)";

constexpr std::string_view kModule = R"(const list = document.getElementById('list');
for (let i = 1; i <= 7; i += 1) {
  const card = document.createElement('div');
  card.className = 'card';
  card.textContent = `Deck ${i}`;
  list.append(card);
}
if (location.search === '?pulse') {
  const style = document.createElement('link');
  style.rel = 'stylesheet';
  style.href = 'pulse.css';
  document.head.append(style);
  const icon = document.createElement('span');
  icon.className = 'pulse';
  icon.textContent = '\u{1F525}';
  document.querySelector('h1').append(icon);
}
)";

// The 7-day streak badge's animation, without the rest of the program's page.
constexpr std::string_view kPulse =
    R"(.pulse { display: inline-block; font-size: 18px; animation: pulse 2s ease-in-out infinite; }
@keyframes pulse { 0%, 100% { transform: scale(1); } 50% { transform: scale(1.15); } }
)";

struct File {
  std::string_view body;
  const char* type;
};

File file_for(std::string_view path) {
  if (path == "/index.html") return {kIndex, "text/html"};
  if (path == "/style.css") return {kStyle, "text/css"};
  if (path == "/main.js") return {kModule, "text/javascript"};
  if (path == "/pulse.css") return {kPulse, "text/css"};
  return {{}, nullptr};
}

// The staged interface to show instead of the built-in page (--page, --script).
struct StagedPage {
  std::filesystem::path root;
  std::filesystem::path script;
};

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR,
                                      WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, "not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void finish(WebKitURISchemeRequest* request, GBytes* body, const char* type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, SOUP_STATUS_OK, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const File file = file_for(webkit_uri_scheme_request_get_path(request));
  if (file.type == nullptr) {
    finish_not_found(request);
    return;
  }
  GBytes* body = g_bytes_new_static(file.body.data(), file.body.size());
  finish(request, body, file.type);
  g_bytes_unref(body);
}

void serve_staged(WebKitURISchemeRequest* request, gpointer data) {
  const auto& page = *static_cast<const StagedPage*>(data);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  // Only plain relative paths inside the folder; this is a benchmark, not a file server.
  if (path.size() < 2 || path.find("..") != std::string::npos) {
    finish_not_found(request);
    return;
  }
  const std::filesystem::path file = path == "/app.js" ? page.script : page.root / path.substr(1);
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
    finish_not_found(request);
    return;
  }
  // Typed by the program's own rule, as it types the embedded copies of these files.
  const std::string type = verbolt::content_type_for(path, std::string_view(contents, length));
  GBytes* body = g_bytes_new_take(contents, length);
  finish(request, body, type.c_str());
  g_bytes_unref(body);
}

struct Options {
  bool pulse = false;
  std::optional<StagedPage> staged;
};

void activate(GtkApplication* application, gpointer options_pointer) {
  const auto& options = *static_cast<const Options*>(options_pointer);
  // The same layout of web data and cache as the program's, under an identifier of its own.
  gchar* data = g_build_filename(g_get_user_data_dir(), kIdentifier, "webview", nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), kIdentifier, nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  if (options.staged) {
    webkit_web_context_register_uri_scheme(context, "verbolt", serve_staged,
                                           const_cast<StagedPage*>(&*options.staged), nullptr);
  } else {
    webkit_web_context_register_uri_scheme(context, "verbolt", serve, nullptr, nullptr);
  }
  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "Verbolt minimal");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 900);
  gtk_window_maximize(GTK_WINDOW(window));
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  g_object_unref(context);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, options.pulse ? "verbolt://localhost/index.html?pulse"
                                               : "verbolt://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  std::optional<std::filesystem::path> root;
  std::optional<std::filesystem::path> script;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--pulse") {
      options.pulse = true;
    } else if ((arg == "--page" || arg == "--script") && i + 1 < argc) {
      (arg == "--page" ? root : script) = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (root.has_value() != script.has_value() || (root && options.pulse)) return std::nullopt;
  if (root) options.staged = StagedPage{*root, *script};
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "usage: %s [--pulse | --page DIR --script FILE]\n", argv[0]);
    return 2;
  }
  const Options options = *parsed;
  verbolt::shell::avoid_software_compositing_without_gpu();
  return verbolt::run_with_startup_context([&options](const verbolt::AppContext&) {
    GtkApplication* application = gtk_application_new(kIdentifier, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate), const_cast<Options*>(&options));
    const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
    g_object_unref(application);
    return status;
  });
}
