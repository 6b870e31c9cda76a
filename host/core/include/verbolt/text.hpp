#pragma once

#include <string>
#include <string_view>

namespace verbolt {

// Invalid sequences become U+FFFD, one per maximal ill-formed subpart.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// "<strerror> (os error N)"
std::string os_error_text(int error_number);

}  // namespace verbolt
