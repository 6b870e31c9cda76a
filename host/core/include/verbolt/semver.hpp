#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace verbolt {

// A version in the Semantic Versioning 2.0.0 form "MAJOR.MINOR.PATCH[-PRE][+BUILD]".
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // dot-separated identifiers; no part of precedence

  // Identity, build metadata included.
  bool operator==(const SemVer&) const = default;
};

std::expected<SemVer, std::string> parse_semver(std::string_view text);

// Precedence: numbers first, then a pre-release ranks below its release and pre-release
// identifiers are compared one by one. Build metadata is ignored.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace verbolt
