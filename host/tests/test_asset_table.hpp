#pragma once

#include <map>
#include <string>
#include <vector>

#include "verbolt/asset_table.hpp"

namespace verbolt::testing {

// A small asset table built in memory: each file is Brotli-compressed like the embedded one,
// except entries added with add_raw, which are stored as given (to model a corrupt entry).
class TestAssetTable {
 public:
  TestAssetTable& add(const std::string& path, const std::string& contents);
  TestAssetTable& add_raw(const std::string& path, const std::string& stored_bytes);
  const AssetTable& table();

 private:
  std::map<std::string, std::string> stored_;  // sorted by path, as AssetTable requires
  std::string blob_;
  std::vector<AssetEntry> entries_;
  std::optional<AssetTable> table_;
};

}  // namespace verbolt::testing
