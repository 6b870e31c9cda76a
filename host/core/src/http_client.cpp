#include "verbolt/http_client.hpp"

#include <optional>

#include "curl_handles.hpp"
#include "verbolt/asset_table.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

struct Transfer {
  std::string body;
  bool too_big = false;
};

// A C callback: it must not throw, so allocation failure aborts the transfer instead.
std::size_t collect_body(char* data, std::size_t size, std::size_t count,
                         void* user_data) noexcept {
  auto* transfer = static_cast<Transfer*>(user_data);
  const std::size_t length = size * count;
  if (length > kMaxResponseBody - transfer->body.size()) {
    transfer->too_big = true;
    return 0;
  }
  try {
    transfer->body.append(data, length);
  } catch (...) {
    return 0;
  }
  return length;
}

bool curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

std::string user_agent() {
  return std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
}

struct Request {
  std::string url;
  std::optional<std::string> post_body;  // set for POST
};

std::expected<std::string, std::string> perform(const Request& request) {
  if (!curl_ready()) return std::unexpected("request: the HTTP client could not be initialised");

  // Parse first so text without a scheme is refused instead of guessed as "http://".
  CurlUrl url(curl_url());
  if (!url) return std::unexpected("request: out of memory");
  if (const auto rc = curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0);
      rc != CURLUE_OK) {
    return std::unexpected(std::string("request: ") + curl_url_strerror(rc));
  }

  // Everything the handle points at is declared before it, so it outlives the handle: libcurl
  // may still use the error buffer while the handle is cleaned up.
  Transfer transfer;
  char error_buffer[CURL_ERROR_SIZE] = {};
  const auto ca_bundle = embedded_ca_bundle();
  curl_blob ca_blob{const_cast<std::uint8_t*>(ca_bundle.data()), ca_bundle.size(),
                    CURL_BLOB_NOCOPY};

  CurlSlist headers;
  if (request.post_body) {
    // An empty "Expect" stops curl from waiting for "100 Continue" on larger bodies.
    for (const char* header : {"Content-Type: application/json", "Expect:"}) {
      curl_slist* appended = curl_slist_append(headers.get(), header);
      if (appended == nullptr) return std::unexpected("request: out of memory");
      headers.release();
      headers.reset(appended);
    }
  }
  const std::string agent = user_agent();

  CurlEasy easy(curl_easy_init());
  if (!easy) return std::unexpected("request: out of memory");
  CURL* handle = easy.get();

  curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &ca_blob);
  // Only the compiled-in roots: without this, libcurl also trusts its built-in directory
  // (/etc/ssl/certs on Debian) beside the blob.
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  if (request.post_body) {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.post_body->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.post_body->size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  }

  const CURLcode code = curl_easy_perform(handle);
  if (code == CURLE_OK) return utf8_lossy(transfer.body);

  std::string description = transfer.too_big ? "response too big (more than 10485760 bytes)"
                            : error_buffer[0] != '\0' ? std::string(error_buffer)
                                                      : std::string(curl_easy_strerror(code));
  // A failure after the final response's body began is a read failure, named by its status.
  const bool reading_body = transfer.too_big || !transfer.body.empty() ||
                            code == CURLE_PARTIAL_FILE || code == CURLE_WRITE_ERROR;
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (!reading_body || status == 0) return std::unexpected("request: " + description);
  return std::unexpected((status >= 400 ? "read body: " : "read: ") + description);
}

}  // namespace

std::expected<std::string, std::string> http_get(const std::string& url) {
  return perform(Request{url, std::nullopt});
}

std::expected<std::string, std::string> http_post(const std::string& url, const std::string& body) {
  return perform(Request{url, body});
}

}  // namespace verbolt
