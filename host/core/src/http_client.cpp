#include "verbolt/http_client.hpp"

#include <exception>
#ifdef VERBOLT_AUTOMATION
#include <cstdlib>
#include <fstream>
#include <iterator>
#endif
#include <optional>

#include "curl_handles.hpp"
#include "http_stream_here.hpp"
#include "verbolt/asset_table.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

using Clock = std::chrono::steady_clock;

// A request that got no answer, or one whose answer broke off.
std::unexpected<Error> network_error(std::string text) {
  return std::unexpected(Error(ErrorKind::network, std::move(text)));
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

// The library, or why there is none, as a request's error.
std::expected<const CurlLibrary*, Error> loaded_curl() {
  const auto& library = curl_library();
  if (!library) return network_error("request: " + library.error());
  return &*library;
}

std::string user_agent(const CurlLibrary& curl) {
  return std::string("libcurl/") + curl.version_info(CURLVERSION_NOW)->version;
}

// The status and, when the server gave it, the length of the response under way.
StreamResponse response_of(const CurlLibrary& curl, CURL* handle) noexcept {
  StreamResponse response;
  curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  curl_off_t length = -1;
  if (curl.easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0) {
    response.content_length = static_cast<std::uint64_t>(length);
  }
  return response;
}

// State shared with the stream's C callbacks; they report failures here instead of throwing.
struct StreamState {
  StreamState(const StreamReceiver& receiver, const CurlLibrary& curl, CURL* handle,
              const StreamRequest& request)
      : receiver(receiver),
        curl(curl),
        handle(handle),
        stop(request.stop),
        stall_timeout(request.stall_timeout),
        last_arrival(Clock::now()) {}

  const StreamReceiver& receiver;
  const CurlLibrary& curl;
  CURL* handle;
  const std::atomic<bool>* stop;
  const std::chrono::milliseconds stall_timeout;
  Clock::time_point last_arrival;
  curl_off_t received = 0;
  bool announced = false;
  bool cancelled = false;
  bool stalled = false;
  std::optional<Error> error;

  bool stopping() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }

  bool announce() noexcept {
    announced = true;
    const StreamResponse response = response_of(curl, handle);
    return deliver([&] { return receiver.on_response(response); });
  }

  template <typename Call>
  bool deliver(const Call& call) noexcept {
    auto result = guarded_receiver_call(call);
    if (!result) error = std::move(result.error());
    return result.has_value();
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

// Also called while no data flows (about once a second), so a stalled transfer still notices
// the stop flag and its own stall.
int stream_progress(void* user_data, curl_off_t, curl_off_t received, curl_off_t,
                    curl_off_t) noexcept {
  auto* state = static_cast<StreamState*>(user_data);
  if (state->stopping()) {
    state->cancelled = true;
    return 1;
  }
  const auto now = Clock::now();
  if (received != state->received) {
    state->received = received;
    state->last_arrival = now;
    return 0;
  }
  if (now - state->last_arrival < state->stall_timeout) return 0;
  state->stalled = true;
  return 1;
}

std::expected<CurlSlist, Error> header_list(const CurlLibrary& curl,
                                            const std::vector<HttpHeader>& headers) {
  CurlSlist list;
  for (const auto& header : headers) {
    const auto forbidden = [](const std::string& text) {
      return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    };
    if (header.name.empty() || forbidden(header.name) || forbidden(header.value) ||
        header.name.find(':') != std::string::npos) {
      return network_error("request: invalid header \"" + header.name + "\"");
    }
    // "Name:" alone would remove the header; "Name;" sends it empty.
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    curl_slist* appended = curl.slist_append(list.get(), line.c_str());
    if (appended == nullptr) return network_error("request: out of memory");
    static_cast<void>(list.release());  // now part of `appended`
    list.reset(appended);
  }
  return list;
}

}  // namespace

std::expected<StreamResponse, Error> http_stream(const StreamRequest& request,
                                                 const StreamReceiver& receiver) {
  if (const auto& helper = http_helper_program()) {
    return http_stream_in_helper(*helper, request, receiver);
  }
  return http_stream_here(request, receiver);
}

std::expected<StreamResponse, Error> http_stream_here(const StreamRequest& request,
                                                      const StreamReceiver& receiver) {
  const auto loaded = loaded_curl();
  if (!loaded) return std::unexpected(loaded.error());
  const CurlLibrary& curl = **loaded;

  CurlUrl url(curl.url());
  if (!url) return network_error("request: out of memory");
  if (const auto rc = curl.url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0);
      rc != CURLUE_OK) {
    return network_error(std::string("request: ") + curl.url_strerror(rc));
  }
  auto headers = header_list(curl, request.headers);
  if (!headers) return std::unexpected(headers.error());
  if (request.post_body) {
    // An empty "Expect" stops curl from waiting for "100 Continue" on larger bodies.
    curl_slist* appended = curl.slist_append(headers->get(), "Expect:");
    if (appended == nullptr) return network_error("request: out of memory");
    static_cast<void>(headers->release());  // now part of `appended`
    headers->reset(appended);
  }

  // Everything the handle points at is declared before it, so it outlives the handle: libcurl
  // may still use the error buffer while the handle is cleaned up.
  char error_buffer[CURL_ERROR_SIZE] = {};
  const auto ca_bundle = trusted_roots();
  curl_blob ca_blob{const_cast<std::uint8_t*>(ca_bundle.data()), ca_bundle.size(),
                    CURL_BLOB_NOCOPY};
  const char* protocols = request.https_only ? "https" : "http,https";
  const std::string agent = request.user_agent.empty() ? user_agent(curl) : request.user_agent;

  CurlEasy easy(curl.easy_init());
  if (!easy) return network_error("request: out of memory");
  CURL* handle = easy.get();
  StreamState state(receiver, curl, handle, request);

  // An option the library refuses (not built in, out of memory) must stop the request: going on
  // could mean sending it without the pinned roots or with protocols we never allow.
  CURLcode setup = CURLE_OK;
  const auto set = [&](CURLoption option, auto value) {
    if (setup == CURLE_OK) setup = curl.easy_setopt(handle, option, value);
  };
  set(CURLOPT_CURLU, url.get());
  set(CURLOPT_ERRORBUFFER, error_buffer);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, protocols);
  set(CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  if (request.timeout) {
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  }
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 5L);
  set(CURLOPT_PROXY, request.proxy ? request.proxy->c_str() : "");
  set(CURLOPT_CAINFO_BLOB, &ca_blob);
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_PROXY_CAINFO_BLOB, &ca_blob);
  set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
  set(CURLOPT_USERAGENT, agent.c_str());
  set(CURLOPT_HTTPHEADER, headers->get());
  set(CURLOPT_BUFFERSIZE, 128L * 1024);
  set(CURLOPT_WRITEFUNCTION, stream_body);
  set(CURLOPT_WRITEDATA, &state);
  set(CURLOPT_XFERINFOFUNCTION, stream_progress);
  set(CURLOPT_XFERINFODATA, &state);
  set(CURLOPT_NOPROGRESS, 0L);
  if (request.post_body) {
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDS, request.post_body->data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.post_body->size()));
  }

  if (setup != CURLE_OK) {
    return network_error(std::string("request: ") + curl.easy_strerror(setup));
  }

  const CURLcode code = curl.easy_perform(handle);
  if (state.cancelled)
    return std::unexpected(Error(ErrorKind::closing, std::string(kTransferCancelled)));
  if (state.stalled)
    return std::unexpected(Error(ErrorKind::stalled, std::string(kTransferStalled)));
  if (state.error) return std::unexpected(std::move(*state.error));
  if (code != CURLE_OK) {
    const std::string description =
        error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl.easy_strerror(code));
    return network_error((state.announced ? "read: " : "request: ") + description);
  }
  // A response without a body never reached the write callback.
  if (!state.announced && !state.announce()) return std::unexpected(std::move(*state.error));

  return response_of(curl, handle);
}

namespace {

constexpr std::string_view kTooBig = "response too big (more than 10485760 bytes)";
constexpr std::string_view kRead = "read: ";

std::expected<std::string, Error> fetch(const std::string& url,
                                        std::optional<std::string> post_body,
                                        const std::atomic<bool>* stop) {
  std::vector<HttpHeader> headers;
  if (post_body) headers.push_back({"Content-Type", "application/json"});
  const StreamRequest request{
      .url = url,
      .headers = std::move(headers),
      .user_agent = "",  // libcurl's own, named where the request runs
      .timeout = std::nullopt,
      .proxy = std::nullopt,
      .https_only = false,
      .stop = stop,
      .connect_timeout = kConnectTimeout,
      .stall_timeout = kStallTimeout,
      .post_body = std::move(post_body),
  };
  std::string body;
  long status = 0;
  const StreamReceiver receiver{
      .on_response = [&](const StreamResponse& response) -> std::expected<void, Error> {
        status = response.status;
        return {};
      },
      .on_body = [&](std::span<const char> piece) -> std::expected<void, Error> {
        if (piece.size() > kMaxResponseBody - body.size()) {
          return network_error(std::string(kRead) + std::string(kTooBig));
        }
        body.append(piece.data(), piece.size());
        return {};
      },
  };
  auto response = http_stream(request, receiver);
  if (response) return utf8_lossy(body);
  // A failure while the body of an error response was read is named after it: once a response
  // has begun, every network error is a "read: " one.
  Error error = std::move(response.error());
  if (status >= 400 && error.kind == ErrorKind::network) {
    error.message.replace(0, kRead.size(), "read body: ");
  }
  return std::unexpected(std::move(error));
}

}  // namespace

std::expected<std::string, Error> http_get(const std::string& url, const std::atomic<bool>* stop) {
  return fetch(url, std::nullopt, stop);
}

std::expected<std::string, Error> http_post(const std::string& url, const std::string& body,
                                            const std::atomic<bool>* stop) {
  return fetch(url, body, stop);
}

}  // namespace verbolt
