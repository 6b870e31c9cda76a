#include "curl_library.hpp"

#include <dlfcn.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace verbolt {
namespace {

constexpr const char* kFile = "libcurl.so.4";

// CURLOPT_PROTOCOLS_STR, which keeps every request to http and https, came with 7.85.0; an older
// libcurl would not know it and let other protocols through.
constexpr unsigned int kOldestVersion = 0x075500;

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

std::string load_error(const std::string& why) {
  return std::string("could not load libcurl (") + kFile + "): " + why;
}

std::string dl_error_text() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

std::expected<CurlLibrary, std::string> load() {
  LibraryHandle handle(dlopen(kFile, RTLD_NOW | RTLD_LOCAL));
  if (!handle) return std::unexpected(load_error(dl_error_text()));

  CurlLibrary library;
  std::optional<std::string> missing;
  const auto resolve = [&](auto& function, const char* name) {
    if (missing) return;
    void* address = dlsym(handle.get(), name);
    if (address == nullptr) {
      missing = dl_error_text();
      return;
    }
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
  };
#define VERBOLT_CURL_RESOLVE(name) resolve(library.name, "curl_" #name);
  VERBOLT_CURL_FUNCTIONS(VERBOLT_CURL_RESOLVE)
#undef VERBOLT_CURL_RESOLVE
  if (missing) return std::unexpected(load_error(*missing));

  const curl_version_info_data* version = library.version_info(CURLVERSION_NOW);
  if (version->version_num < kOldestVersion) {
    return std::unexpected(
        load_error(std::string("version ") + version->version + " is older than 7.85.0"));
  }
  if (library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return std::unexpected("the HTTP client could not be initialised");
  }
  // Never closed: libcurl's resolver threads can outlive a cancelled transfer and still return
  // into its code, even while the process ends.
  static_cast<void>(handle.release());
  return library;
}

}  // namespace

const std::expected<CurlLibrary, std::string>& curl_library() {
  static const std::expected<CurlLibrary, std::string> loaded = load();
  return loaded;
}

}  // namespace verbolt
