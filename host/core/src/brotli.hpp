#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace verbolt {

// The whole decompressed stream, or nothing when the data is not one complete Brotli stream.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace verbolt
