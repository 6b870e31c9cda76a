// Request-path resolution: any path the web view may ask for (percent-encoded, not UTF-8,
// climbing with "..") resolves to a file of the table or fails; nothing else is served.
// Also feeds arbitrary stored bytes through the Brotli decoding and the content-type sniffing.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "brotli.hpp"
#include "verbolt/asset_table.hpp"
#include "verbolt/file_request.hpp"
#include "verbolt/text.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_served(const verbolt::AssetTable& table, std::string_view uri_path) {
  const auto served = verbolt::resolve_file_request(table, uri_path, [](std::string_view) {});
  if (!served) return;
  // The answer is always a file the table holds, named by its exact table path.
  require(served->path.starts_with('/'));
  require(table.find_compressed(served->path).has_value());
  require(!served->content_type.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string uri_path = input.ConsumeRandomLengthString(1024);
  const std::vector<std::uint8_t> stored = input.ConsumeRemainingBytes<std::uint8_t>();

  // The interface compiled into the program.
  check_served(verbolt::embedded_assets(), uri_path);

  // A table whose start page and one other entry hold whatever bytes the input gives, as a
  // damaged build would: the decoder must refuse them cleanly.
  const std::vector<verbolt::AssetEntry> entries{
      {"/a.js", 0, stored.size() / 2},
      {"/index.html", stored.size() / 2, stored.size() - stored.size() / 2},
  };
  const verbolt::AssetTable damaged(entries, stored);
  check_served(damaged, uri_path);

  if (const auto body = verbolt::brotli_decompress(stored)) {
    require(!verbolt::content_type_for(uri_path, *body).empty());
  }
  require(!verbolt::content_type_for(uri_path,
                                     {reinterpret_cast<const char*>(stored.data()), stored.size()})
               .empty());
  // Decoding never yields invalid UTF-8 once made lossless.
  require(verbolt::is_valid_utf8(verbolt::utf8_lossy(verbolt::percent_decode(uri_path))));
  return 0;
}
