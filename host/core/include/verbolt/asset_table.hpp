#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace verbolt {

// One file of the table: its path ("/index.html") and where its Brotli stream sits in the blob.
struct AssetEntry {
  std::string_view path;
  std::uint64_t offset;
  std::uint64_t size;
};

// Read-only map from asset path to Brotli-compressed bytes. The entries must be sorted by path
// (the build tool emits them that way), so a lookup is a binary search over exact paths.
class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> sorted_entries, std::span<const std::uint8_t> blob)
      : entries_(sorted_entries), blob_(blob) {}

  std::optional<std::span<const std::uint8_t>> find_compressed(std::string_view path) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::span<const AssetEntry> entries_;
  std::span<const std::uint8_t> blob_;
};

// The interface files, generated at build time from the staged web root.
const AssetTable& embedded_assets();

// Debian's CA bundle (PEM), compiled in so HTTPS does not depend on the machine's store.
std::span<const std::uint8_t> embedded_ca_bundle();

}  // namespace verbolt
