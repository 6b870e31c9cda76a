/*
 * Checks and reads the JSON arguments of a command, one key at a time, so that its task is only
 * built from values of the right kind. Required readers go through find and optional ones through
 * find_optional, which differ on null: the first hands it on to fail the type check, the second
 * treats it as absent. Failures come back as text built by argument_error and nothing is thrown
 * for a bad argument. The text readers empty the string they read, so the object is changed by
 * reading it.
 */
#include "arguments.hpp"

#include <algorithm>

namespace verbolt::commands {
namespace {

// Floats are tested first because is_number is true for them as well; 1.5 would otherwise be
// called just "a number".
std::string json_kind(const Json& value) {
  if (value.is_number_float()) return "a fractional number";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "text";
  if (value.is_boolean()) return "a boolean";
  if (value.is_null()) return "null";
  if (value.is_array()) return "an array";
  return "an object";
}

// RFC 9110 token characters.
bool is_token(std::string_view name) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  // The empty check is needed because all_of is true for an empty range.
  return !name.empty() && std::ranges::all_of(name, [&](char c) {
    // Spelled-out ranges keep the test independent of the locale and refuse every byte outside
    // ASCII.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kSymbols.find(c) != std::string_view::npos;
  });
}

// A CR or LF would end the header line and start another. An empty value passes.
bool is_header_value(std::string_view value) {
  return std::ranges::none_of(value, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

}  // namespace

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view problem) {
  return "invalid args \"" + std::string(key) + "\" for command \"" + std::string(command) +
         "\": " + std::string(problem);
}

bool Arguments::has(std::string_view key) const {
  return find_optional(key) != nullptr;
}

// The pointer leads into the caller's object, not to a copy, which is what lets take_text move
// from it. Arguments that are not an object give the same error as a missing key.
std::expected<Json*, std::string> Arguments::find(std::string_view key) const {
  if (args_.is_object()) {
    if (const auto it = args_.find(key); it != args_.end()) return &*it;
  }
  return std::unexpected(error(key, "missing required key"));
}

Json* Arguments::find_optional(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  const auto it = args_.find(key);
  return it == args_.end() || it->is_null() ? nullptr : &*it;
}

std::expected<std::string, std::string> Arguments::take_text(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) {
    return std::unexpected(error(key, "expected text, found " + json_kind(**value)));
  }
  // The key stays in the object with a moved-from string, so a second take would pass the type
  // check and raise no error.
  return std::move((*value)->get_ref<std::string&>());
}

std::expected<std::uint32_t, std::string> Arguments::u32(std::string_view key) const {
  auto value = find(key);
  if (!value) return std::unexpected(value.error());
  const Json& number = **value;
  // The JSON library keeps signed and unsigned integers apart, hence two tests. Parsed from text,
  // 4294967296 is unsigned and too large, -1 is signed and negative, and 5.0 is a float that fits
  // neither branch.
  const bool fits = number.is_number_unsigned()
                        ? number.get<std::uint64_t>() <= UINT32_MAX
                        : number.is_number_integer() && number.get<std::int64_t>() >= 0;
  if (!fits) {
    // Shows a number itself, as in "found -1", but only the kind of anything else, so long texts
    // stay out of the message.
    const std::string found = number.is_number() ? number.dump() : json_kind(number);
    return std::unexpected(
        error(key, "expected a whole number from 0 to 4294967295, found " + found));
  }
  return static_cast<std::uint32_t>(number.get<std::uint64_t>());
}

// An empty optional is a success; a value of the wrong kind is still an error, not taken as
// absent.
std::expected<std::optional<std::string>, std::string> Arguments::take_optional_text(
    std::string_view key) const {
  Json* value = find_optional(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    return std::unexpected(error(key, "expected text, found " + json_kind(*value)));
  }
  return std::move(value->get_ref<std::string&>());
}

std::expected<std::optional<std::uint64_t>, std::string> Arguments::optional_u64(
    std::string_view key) const {
  const Json* value = find_optional(key);
  if (value == nullptr) return std::nullopt;
  // No upper limit is needed: the parser turns integers beyond 64 bits into floats, which fail
  // here.
  const bool whole = value->is_number_unsigned() ||
                     (value->is_number_integer() && value->get<std::int64_t>() >= 0);
  if (!whole) {
    const std::string found = value->is_number() ? value->dump() : json_kind(*value);
    return std::unexpected(error(key, "expected a whole number from 0, found " + found));
  }
  return value->get<std::uint64_t>();
}

std::expected<std::optional<bool>, std::string> Arguments::optional_bool(
    std::string_view key) const {
  const Json* value = find_optional(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) {
    return std::unexpected(error(key, "expected a boolean, found " + json_kind(*value)));
  }
  return value->get<bool>();
}

std::expected<std::vector<HttpHeader>, std::string> Arguments::optional_headers(
    std::string_view key) const {
  const Json* value = find_optional(key);
  if (value == nullptr) return std::vector<HttpHeader>{};
  const std::string shape = "expected an array of [name, value] text pairs";
  if (!value->is_array())
    return std::unexpected(error(key, shape + ", found " + json_kind(*value)));
  std::vector<HttpHeader> headers;
  for (const Json& pair : *value) {
    // The order matters: the size must be known to be 2 before the elements are indexed, since
    // indexing a const array out of range is undefined.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return std::unexpected(error(key, shape));
    }
    // Copied, not moved, so the headers can be read again. Order and duplicates are kept, and one
    // bad pair rejects the whole list.
    HttpHeader header{pair[0].get<std::string>(), pair[1].get<std::string>()};
    if (!is_token(header.name)) {
      return std::unexpected(error(key, "invalid header name \"" + header.name + "\""));
    }
    if (!is_header_value(header.value)) {
      return std::unexpected(error(key, "invalid value of header \"" + header.name + "\""));
    }
    headers.push_back(std::move(header));
  }
  return headers;
}

}  // namespace verbolt::commands
