#pragma once

// libcurl is loaded at the first request, not linked: its TLS, LDAP, SSH and Kerberos libraries
// would otherwise be loaded at every start of the window, and only the updater's requests,
// which run on a worker after the page is up, need them. curl's header still gives the types
// and constants.
#include <curl/curl.h>

#include <expected>
#include <string>

namespace verbolt {

// Every libcurl function the program calls, each named as in curl's header without "curl_".
#define VERBOLT_CURL_FUNCTIONS(X) \
  X(global_init)                  \
  X(version_info)                 \
  X(easy_init)                    \
  X(easy_setopt)                  \
  X(easy_perform)                 \
  X(easy_getinfo)                 \
  X(easy_strerror)                \
  X(easy_cleanup)                 \
  X(slist_append)                 \
  X(slist_free_all)               \
  X(url)                          \
  X(url_set)                      \
  X(url_strerror)                 \
  X(url_cleanup)

struct CurlLibrary {
// The argument names a member here, where parentheses cannot go.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define VERBOLT_CURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
  VERBOLT_CURL_FUNCTIONS(VERBOLT_CURL_POINTER)
#undef VERBOLT_CURL_POINTER
};

// Loaded and initialised once, at the first call, from any thread; the same answer ever after.
// The error reads "could not load libcurl (libcurl.so.4): <why>" (missing, lacking a function,
// older than 7.85.0), or "the HTTP client could not be initialised".
const std::expected<CurlLibrary, std::string>& curl_library();

}  // namespace verbolt
