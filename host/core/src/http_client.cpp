#include "verbolt/http_client.hpp"

#include <exception>
#ifdef VERBOLT_AUTOMATION
#include <cstdlib>
#include <fstream>
#include <iterator>
#endif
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

// The roots every request trusts: the compiled-in bundle, nothing from the machine.
std::span<const std::uint8_t> trusted_roots() {
#ifdef VERBOLT_AUTOMATION
  // Test builds only: the end-to-end tests serve a local update service with a certificate from
  // a throwaway CA made at test time; VERBOLT_TEST_EXTRA_CA_FILE names that CA (PEM), trusted
  // beside the bundle. Read once, at the first request.
  static const std::string with_test_root = [] {
    const auto bundle = embedded_ca_bundle();
    std::string roots(reinterpret_cast<const char*>(bundle.data()), bundle.size());
    const char* file = std::getenv("VERBOLT_TEST_EXTRA_CA_FILE");
    if (file == nullptr || *file == '\0') return roots;
    std::ifstream in(file, std::ios::binary);
    roots += '\n';
    roots.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return roots;
  }();
  return {reinterpret_cast<const std::uint8_t*>(with_test_root.data()), with_test_root.size()};
#else
  return embedded_ca_bundle();
#endif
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
  const auto ca_bundle = trusted_roots();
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

// State shared with the stream's C callbacks; they report failures here instead of throwing.
struct StreamState {
  StreamState(const StreamReceiver& receiver, CURL* handle, const std::atomic<bool>* stop)
      : receiver(receiver), handle(handle), stop(stop) {}

  const StreamReceiver& receiver;
  CURL* handle;
  const std::atomic<bool>* stop;
  bool announced = false;
  bool cancelled = false;
  std::optional<std::string> error;

  bool stopping() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }

  bool announce() noexcept {
    announced = true;
    StreamResponse response;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      response.content_length = static_cast<std::uint64_t>(length);
    }
    return deliver([&] { return receiver.on_response(response); });
  }

  template <typename Call>
  bool deliver(const Call& call) noexcept {
    try {
      if (auto result = call(); !result) {
        error = std::move(result.error());
        return false;
      }
      return true;
    } catch (const std::exception& exception) {
      error = std::string("internal error: ") + exception.what();
    } catch (...) {
      error = "internal error";
    }
    return false;
  }
};

// Redirect bodies never reach this callback, so its first call belongs to the final response.
std::size_t stream_body(char* data, std::size_t size, std::size_t count, void* user_data) noexcept {
  auto* state = static_cast<StreamState*>(user_data);
  const std::size_t length = size * count;
  if (state->stopping()) {
    state->cancelled = true;
    return length == 0 ? 1 : 0;
  }
  if (!state->announced && !state->announce()) return length == 0 ? 1 : 0;
  if (length == 0) return 0;
  const bool taken =
      state->deliver([&] { return state->receiver.on_body(std::span<const char>(data, length)); });
  return taken ? length : 0;
}

// Also called while no data flows, so a stalled transfer still notices the stop flag.
int stream_progress(void* user_data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto* state = static_cast<StreamState*>(user_data);
  if (!state->stopping()) return 0;
  state->cancelled = true;
  return 1;
}

std::expected<CurlSlist, std::string> header_list(const std::vector<HttpHeader>& headers) {
  CurlSlist list;
  for (const auto& header : headers) {
    const auto forbidden = [](const std::string& text) {
      return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    };
    if (header.name.empty() || forbidden(header.name) || forbidden(header.value) ||
        header.name.find(':') != std::string::npos) {
      return std::unexpected("request: invalid header \"" + header.name + "\"");
    }
    // "Name:" alone would remove the header; "Name;" sends it empty.
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    curl_slist* appended = curl_slist_append(list.get(), line.c_str());
    if (appended == nullptr) return std::unexpected("request: out of memory");
    list.release();
    list.reset(appended);
  }
  return list;
}

}  // namespace

std::expected<StreamResponse, std::string> http_stream(const StreamRequest& request,
                                                       const StreamReceiver& receiver) {
  if (!curl_ready()) return std::unexpected("request: the HTTP client could not be initialised");

  CurlUrl url(curl_url());
  if (!url) return std::unexpected("request: out of memory");
  if (const auto rc = curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0);
      rc != CURLUE_OK) {
    return std::unexpected(std::string("request: ") + curl_url_strerror(rc));
  }
  auto headers = header_list(request.headers);
  if (!headers) return std::unexpected(headers.error());

  // As in perform: everything the handle points at outlives it.
  char error_buffer[CURL_ERROR_SIZE] = {};
  const auto ca_bundle = trusted_roots();
  curl_blob ca_blob{const_cast<std::uint8_t*>(ca_bundle.data()), ca_bundle.size(),
                    CURL_BLOB_NOCOPY};
  const char* protocols = request.https_only ? "https" : "http,https";

  CurlEasy easy(curl_easy_init());
  if (!easy) return std::unexpected("request: out of memory");
  CURL* handle = easy.get();
  StreamState state(receiver, handle, request.stop);

  curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
  if (request.timeout) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  }
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_PROXY, request.proxy ? request.proxy->c_str() : "");
  curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &ca_blob);
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_PROXY_CAINFO_BLOB, &ca_blob);
  curl_easy_setopt(handle, CURLOPT_PROXY_CAPATH, nullptr);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get());
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 128L * 1024);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, stream_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stream_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(handle);
  if (state.cancelled) return std::unexpected(std::string(kTransferCancelled));
  if (state.error) return std::unexpected(std::move(*state.error));
  if (code != CURLE_OK) {
    const std::string description =
        error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
    return std::unexpected((state.announced ? "read: " : "request: ") + description);
  }
  // A response without a body never reached the write callback.
  if (!state.announced && !state.announce()) return std::unexpected(std::move(*state.error));

  StreamResponse response;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0) {
    response.content_length = static_cast<std::uint64_t>(length);
  }
  return response;
}

std::expected<std::string, std::string> http_get(const std::string& url) {
  return perform(Request{url, std::nullopt});
}

std::expected<std::string, std::string> http_post(const std::string& url, const std::string& body) {
  return perform(Request{url, body});
}

}  // namespace verbolt
