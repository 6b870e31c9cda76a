// The update service's answer: the body is parsed as the updater does, then read as a manifest
// and its platform chosen; the version and date rules get the raw text as well.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "verbolt/rfc3339.hpp"
#include "verbolt/semver.hpp"
#include "verbolt/update_manifest.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_manifest(const std::string& body) {
  const auto json = verbolt::parse_update_body(body);
  if (!json) {
    require(json.error().starts_with("error decoding response body: "));
    return;
  }
  const auto manifest = verbolt::parse_update_manifest(*json);
  if (!manifest) return;
  require(!manifest->version_text.starts_with('v'));
  const std::array<std::string, 2> keys{"linux-x86_64", "linux"};
  if (const auto entry = verbolt::select_platform(*manifest, keys); entry && !manifest->platforms) {
    require(manifest->url && entry->url == *manifest->url);
  }
}

void check_versions(std::string_view a_text, std::string_view b_text) {
  const auto a = verbolt::parse_semver(a_text);
  const auto b = verbolt::parse_semver(b_text);
  if (!a || !b) return;
  // Precedence is an order: reversing the operands reverses the answer.
  const auto ab = verbolt::compare_precedence(*a, *b);
  const auto ba = verbolt::compare_precedence(*b, *a);
  require((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
  require(verbolt::compare_precedence(*a, *a) == 0);
}

void check_date(std::string_view text) {
  const auto normal = verbolt::normalize_rfc3339(text);
  if (!normal) return;
  // The canonical form is a fixed point.
  const auto again = verbolt::normalize_rfc3339(*normal);
  require(again && *again == *normal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  check_manifest(body);

  FuzzedDataProvider input(data, size);
  const std::string first = input.ConsumeRandomLengthString(256);
  const std::string second = input.ConsumeRandomLengthString(256);
  check_versions(first, second);
  check_date(first);
  return 0;
}
