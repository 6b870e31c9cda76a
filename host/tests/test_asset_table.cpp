/*
 * Collects files by path and, when asked, lays their stored bytes end to end and builds an asset
 * table over them. Adding a file discards the built table, so a reference from table() is valid
 * only until the next add.
 */
#include "test_asset_table.hpp"

#include <brotli/encode.h>

#include <stdexcept>

namespace verbolt::testing {

TestAssetTable& TestAssetTable::add(const std::string& path, const std::string& contents) {
  std::string compressed(BrotliEncoderMaxCompressedSize(contents.size()) + 16, '\0');
  // Brotli reads the buffer's capacity from size and writes the compressed length back into it.
  std::size_t size = compressed.size();
  if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, contents.size(),
                             reinterpret_cast<const std::uint8_t*>(contents.data()), &size,
                             reinterpret_cast<std::uint8_t*>(compressed.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  compressed.resize(size);
  return add_raw(path, compressed);
}

TestAssetTable& TestAssetTable::add_raw(const std::string& path, const std::string& stored_bytes) {
  stored_[path] = stored_bytes;
  table_.reset();
  return *this;
}

const AssetTable& TestAssetTable::table() {
  if (!table_) {
    blob_.clear();
    entries_.clear();
    for (const auto& [path, bytes] : stored_) {
      // The offset is taken before the bytes are appended: entries of 10 and 5 bytes start at 0
      // and 10.
      entries_.push_back({path, blob_.size(), bytes.size()});
      blob_ += bytes;
    }
    table_.emplace(entries_,
                   std::span(reinterpret_cast<const std::uint8_t*>(blob_.data()), blob_.size()));
  }
  return *table_;
}

}  // namespace verbolt::testing
