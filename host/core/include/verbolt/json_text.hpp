#pragma once

#include <span>
#include <string_view>

namespace verbolt {

// Whether the pieces, one after the other, are one JSON text as JSON.parse reads it (ECMA-404:
// one value between JSON whitespace; escapes of lone surrogates allowed, raw control characters
// in strings not). Bytes from 0x80 up are taken as they are: UTF-8 is checked apart. Any depth;
// nothing is built.
bool is_json_text(std::span<const std::string_view> pieces);
bool is_json_text(std::string_view text);

}  // namespace verbolt
