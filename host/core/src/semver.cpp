/*
 * Parses version strings into SemVer and orders them. parse_semver first cuts the text at '+' and
 * '-', then hands the three numbers to parse_number and the dotted lists to parse_identifiers, and
 * stops at the first error. compare_precedence relies on that strictness: compare_identifier
 * orders numbers by their length, which holds only while identifiers have no leading zeros.
 */
#include "verbolt/semver.hpp"

#include <algorithm>
#include <charconv>

namespace verbolt {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for empty text as well, so parse_number tests for that first and parse_identifiers lets no
// empty identifier through.
bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, is_digit);
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view text,
                                                       std::string_view part) {
  if (text.empty()) return std::unexpected("empty " + std::string(part) + " version number");
  if (!all_digits(text)) {
    return std::unexpected("invalid character in " + std::string(part) + " version number");
  }
  if (text.size() > 1 && text[0] == '0') {
    return std::unexpected("leading zero in " + std::string(part) + " version number");
  }
  // Only digits reach this point, so from_chars can fail just by overflow: 18446744073709551615
  // passes, 18446744073709551616 does not.
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::unexpected(std::string(part) + " version number is too large");
  }
  return value;
}

// Splits at each dot and keeps the identifiers as text, so a number here may be longer than 64
// bits. With numeric_rule, "01" is refused while "0" and "0a" pass; build metadata is parsed
// without it and may hold "01".
std::expected<std::vector<std::string>, std::string> parse_identifiers(std::string_view text,
                                                                       std::string_view part,
                                                                       bool numeric_rule) {
  std::vector<std::string> identifiers;
  for (;;) {
    const auto dot = text.find('.');
    const std::string_view identifier = text.substr(0, dot);
    if (identifier.empty()) return std::unexpected("empty identifier in " + std::string(part));
    if (!std::ranges::all_of(identifier, is_identifier_char)) {
      return std::unexpected("invalid character in " + std::string(part));
    }
    if (numeric_rule && identifier.size() > 1 && identifier[0] == '0' && all_digits(identifier)) {
      return std::unexpected("leading zero in " + std::string(part) + " identifier");
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) return identifiers;
    text.remove_prefix(dot + 1);
  }
}

// "2" comes before "10" because it is shorter, and "10" before "rc" because a number ranks below a
// word.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros the longer number is the larger; this also holds past 64 bits.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  if (a_numeric != b_numeric) {
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a <=> b;  // ASCII order
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("empty string, expected a semver version"));
  SemVer version;
  std::string_view core = text;
  std::string_view pre_release;
  std::string_view build;
  // These flags tell "1.0.0-", which is refused for its empty identifier, from a plain "1.0.0".
  bool has_pre_release = false;
  bool has_build = false;
  // The '+' is cut off first because build metadata may contain '-': "1.0.0+a-b" has no
  // pre-release. Below, only the first '-' splits, so "1.0.0-a-b" has the pre-release "a-b".
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    pre_release = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre_release = true;
  }

  std::uint64_t* numbers[] = {&version.major, &version.minor, &version.patch};
  const char* names[] = {"major", "minor", "patch"};
  for (int index = 0; index < 3; ++index) {
    const auto dot = core.find('.');
    if (index < 2 && dot == std::string_view::npos) {
      return std::unexpected("unexpected end of input while parsing " +
                             std::string(names[index + 1]) + " version number");
    }
    if (index == 2 && dot != std::string_view::npos) {
      return std::unexpected(std::string("unexpected character '.' after patch version number"));
    }
    auto number = parse_number(core.substr(0, dot), names[index]);
    if (!number) return std::unexpected(number.error());
    *numbers[index] = *number;
    if (dot != std::string_view::npos) core.remove_prefix(dot + 1);
  }
  if (has_pre_release) {
    auto identifiers = parse_identifiers(pre_release, "pre-release", true);
    if (!identifiers) return std::unexpected(identifiers.error());
    version.pre_release = std::move(*identifiers);
  }
  if (has_build) {
    auto identifiers = parse_identifiers(build, "build metadata", false);
    if (!identifiers) return std::unexpected(identifiers.error());
    version.build = std::move(*identifiers);
  }
  return version;
}

// Build metadata takes no part, so versions that differ only there compare as equal.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (auto order = a.major <=> b.major; std::is_neq(order)) return order;
  if (auto order = a.minor <=> b.minor; std::is_neq(order)) return order;
  if (auto order = a.patch <=> b.patch; std::is_neq(order)) return order;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t index = 0; index < common; ++index) {
    if (auto order = compare_identifier(a.pre_release[index], b.pre_release[index]);
        std::is_neq(order)) {
      return order;
    }
  }
  // All shared identifiers are equal here, so the longer list ranks higher: "rc" comes before
  // "rc.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace verbolt
