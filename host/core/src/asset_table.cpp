/*
 * Looks up an asset's compressed bytes by binary search, which needs entries_ sorted by path.
 */
#include "verbolt/asset_table.hpp"

#include <algorithm>

namespace verbolt {

std::optional<std::span<const std::uint8_t>> AssetTable::find_compressed(
    std::string_view path) const {
  const auto it = std::lower_bound(
      entries_.begin(), entries_.end(), path,
      [](const AssetEntry& entry, std::string_view wanted) { return entry.path < wanted; });
  if (it == entries_.end() || it->path != path) return std::nullopt;
  // Subtracting avoids an overflow in offset + size: in a 100-byte blob, offset 90 leaves 10, so
  // size 20 is refused.
  if (it->offset > blob_.size() || it->size > blob_.size() - it->offset) return std::nullopt;
  return blob_.subspan(it->offset, it->size);
}

}  // namespace verbolt
