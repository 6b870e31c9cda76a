#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace verbolt {

inline constexpr std::size_t kMaxResponseBody = 10 * 1024 * 1024;

// Blocking requests; the answer is the body of whatever response arrived, whatever its status.
// Errors start with "request: ", "read: " or "read body: " (status 400 and above).
std::expected<std::string, std::string> http_get(const std::string& url);
std::expected<std::string, std::string> http_post(const std::string& url, const std::string& body);

}  // namespace verbolt
