#pragma once

// HTTP requests in a short-lived process of their own. libcurl, and with it its TLS, LDAP, SSH
// and Kerberos libraries, is then loaded only there and goes when the request ends, instead of
// staying in the window's process for the rest of the run (about 7 MB); a cancelled request ends
// with its process, resolver threads and all.
//
// The program names itself as the helper at start-up (use_http_helper) and answers kHttpHelperFlag
// by running run_http_helper before any GUI set-up. Without a helper, requests run in the calling
// process, as the helper itself runs them.

#include <filesystem>
#include <optional>
#include <string_view>

namespace verbolt {

inline constexpr std::string_view kHttpHelperFlag = "--http-helper";

// From now on every request (http_stream, http_get, http_post) starts `program` with
// kHttpHelperFlag; std::nullopt runs them in this process again. Set before the first request.
void use_http_helper(std::optional<std::filesystem::path> program);

// The helper's whole work: reads one request from standard input until it closes, runs it, and
// writes its frames to standard output. Answers the process's exit status.
int run_http_helper();

}  // namespace verbolt
