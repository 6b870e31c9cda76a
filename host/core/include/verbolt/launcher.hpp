#pragma once

#include <expected>
#include <string>

namespace verbolt {

// Hands an http(s) address to "xdg-open" (looked up on PATH, no shell) and waits for it.
// Any other address is refused. Errors start with "open: ".
std::expected<void, std::string> open_url(const std::string& url);

}  // namespace verbolt
