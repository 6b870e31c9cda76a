#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace verbolt {

// Reads an RFC 3339 date-time ("2024-05-01T12:30:00Z", "...+02:00", with optional fractional
// seconds) and writes it again in canonical form: upper-case "T", "Z" for a zero offset,
// fractional seconds without trailing zeros. The error describes what is wrong.
std::expected<std::string, std::string> normalize_rfc3339(std::string_view text);

}  // namespace verbolt
