#pragma once

#include <string>
#include <string_view>

namespace verbolt {

// Invalid sequences become U+FFFD, one per maximal ill-formed subpart.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The deepest nesting of arrays and objects in a JSON text, counted without parsing (brackets in
// strings do not count); stops counting once past `limit`. Lets a caller refuse a text that
// nlohmann's recursive copy, dump or compare would overflow the stack on.
int json_nesting_depth(std::string_view text, int limit);

// "<strerror> (os error N)"
std::string os_error_text(int error_number);

}  // namespace verbolt
