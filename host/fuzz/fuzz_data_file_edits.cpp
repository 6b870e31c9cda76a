// The edits of a data file's PATCH: whatever the page sends, the edited text is made only of the
// file's bytes and the bytes sent, stays within the limit, and is UTF-8 whenever the file was.
// The JSON check of the edited pieces says what it says of the joined text, and agrees with
// nlohmann's parser wherever both read the same grammar (UTF-8 text without \u escapes, which
// nlohmann refuses for lone surrogates and JSON.parse takes, nor a byte-order mark or a NUL, which
// nlohmann skips or takes for the end and JSON.parse refuses).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "verbolt/data_file_edits.hpp"
#include "verbolt/json_text.hpp"
#include "verbolt/text.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

bool lies_within(std::string_view piece, std::string_view whole) {
  const std::less_equal<const char*> not_after;
  return not_after(whole.data(), piece.data()) &&
         not_after(piece.data() + piece.size(), whole.data() + whole.size());
}

// nlohmann's word on a text, when it has one: it stops at a number beyond the range of a double
// (which JSON.parse takes as an infinity) before looking at the rest.
std::optional<bool> nlohmann_takes(const std::string& text) {
  try {
    (void)nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::out_of_range&) {
    return std::nullopt;
  } catch (const nlohmann::json::parse_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string base = input.ConsumeRandomLengthString(4096);
  const std::string edits = input.ConsumeRandomLengthString(1024);
  const std::string inserted = input.ConsumeRemainingBytesAsString();
  constexpr std::size_t kLimit = 8192;

  const auto pieces = verbolt::apply_data_file_edits(base, edits, inserted, kLimit);
  if (!pieces) {
    require(pieces.error().starts_with("edits: "));
    return 0;
  }
  std::string text;
  std::size_t inserted_bytes = 0;
  for (const std::string_view piece : *pieces) {
    const bool from_inserted = !inserted.empty() && lies_within(piece, inserted);
    require(from_inserted || lies_within(piece, base));
    if (from_inserted) inserted_bytes += piece.size();
    text += piece;
  }
  require(text.size() <= kLimit);
  require(inserted_bytes == inserted.size());
  require(!verbolt::is_valid_utf8(base) || verbolt::is_valid_utf8(text));

  const bool json = verbolt::is_json_text(*pieces);
  require(json == verbolt::is_json_text(text));
  if (verbolt::is_valid_utf8(text) && text.find("\\u") == std::string::npos &&
      !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string::npos) {
    if (const auto takes = nlohmann_takes(text)) require(json == *takes);
  }
  return 0;
}
