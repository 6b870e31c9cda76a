#include "scheme_handler.hpp"

#include <libsoup/soup.h>

#include <exception>
#include <string>
#include <string_view>

#include "gobject_ref.hpp"
#include "verbolt/data_file_request.hpp"
#include "verbolt/file_request.hpp"
#include "verbolt/host_message.hpp"

namespace verbolt::shell {
namespace {

// The path of the request address exactly as sent, still percent-encoded: decoding is part of
// the resolution rules in the core library.
std::string encoded_path(const char* uri) {
  GError* raw_error = nullptr;
  const UriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_ENCODED, &raw_error));
  const ErrorPtr error(raw_error);
  if (!parsed) {
    g_debug("unparsable request address %s: %s", uri, error ? error->message : "");
    return {};
  }
  return g_uri_get_path(parsed.get());
}

void finish_with_file(WebKitURISchemeRequest* request, ServedFile served) {
  const bool head = g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "HEAD") == 0;

  // WebKit passes a body through even for HEAD, so a HEAD answer carries none.
  BytesPtr bytes;
  if (head) {
    bytes.reset(g_bytes_new(nullptr, 0));
  } else {
    auto* body = new std::string(std::move(served.body));
    bytes.reset(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        body));
  }
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));

  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), SOUP_STATUS_OK, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), served.content_type.c_str());
  // set_content_type alone does not reach fetch(): scripts would see no Content-Type.
  // No Content-Security-Policy header: the interface is served without one.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership

  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  g_debug("file request %s failed: %s", webkit_uri_scheme_request_get_uri(request),
          message.c_str());
  ErrorPtr error(g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST,
                                     message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// A learner's data file, read or written as bytes (see data_file_request.hpp). Answered on the
// main thread: the write's fsync is what makes an answer durable, and the page waits for it anyway.
void answer_data_file(WebKitURISchemeRequest* request, std::string_view path,
                      const DataDirectory& directory) {
  std::string body;
  if (auto stream =
          GObjectRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request))) {
    char buffer[64 * 1024];
    gssize count = 0;
    // Stops one buffer past the limit: the core refuses the body then.
    while (body.size() <= kMaxMessageBytes &&
           (count = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr)) >
               0) {
      body.append(buffer, static_cast<std::size_t>(count));
    }
  }
  SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
  auto header = [request_headers](std::string_view name) -> std::string_view {
    const char* value = request_headers != nullptr ? soup_message_headers_get_one(
                                                         request_headers, std::string(name).c_str())
                                                   : nullptr;
    return value != nullptr ? value : "";
  };
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* caller = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;

  DataFileResponse answer = answer_data_file_request(
      directory, {webkit_uri_scheme_request_get_http_method(request), path, body,
                  header(kDataFileVersionHeader), caller != nullptr ? caller : "",
                  header(kDataFileEditsHeader)});

  const auto length = static_cast<gint64>(answer.body.size());
  auto* kept = new std::string(std::move(answer.body));
  BytesPtr bytes(g_bytes_new_with_free_func(
      kept->data(), kept->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      kept));
  auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "text/plain; charset=utf-8");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (!answer.version.empty()) {
    soup_message_headers_append(headers, std::string(kDataFileVersionHeader).c_str(),
                                answer.version.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// noexcept: the handler catches what resolving throws; an allocation failure while reporting
// that ends the program here instead of unwinding into WebKit.
void handle_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  const auto& app = *static_cast<const AppContext*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  g_debug("file request %s %s", webkit_uri_scheme_request_get_http_method(request), uri);
  try {
    const std::string path = encoded_path(uri);
    if (is_data_file_request(path)) {
      answer_data_file(request, path, app.data_dir);
      return;
    }
    auto served = resolve_file_request(*app.assets, path, [](std::string_view line) {
      g_debug("%.*s", static_cast<int>(line.size()), line.data());
    });
    if (!served) {
      finish_with_error(request, served.error());
      return;
    }
    g_debug("file request %s answered with %s as %s", uri, served->path.c_str(),
            served->content_type.c_str());
    finish_with_file(request, std::move(*served));
  } catch (const std::exception& error) {
    // Never let an exception unwind into WebKit; the request still gets its answer.
    finish_with_error(request, std::string("internal error: ") + error.what());
  }
}

}  // namespace

void register_interface_scheme(WebKitWebContext* context, const AppContext& app) {
  // Deliberately not registered as a local scheme: that turns 404s into load failures and breaks
  // blob URLs. The origin verbolt://localhost is a secure context as it is.
  webkit_web_context_register_uri_scheme(context, kScheme, handle_request,
                                         const_cast<AppContext*>(&app), nullptr);
}

}  // namespace verbolt::shell
