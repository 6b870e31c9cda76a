/*
 * Independent helpers for text that comes from outside: UTF-8 repair and checking, percent
 * decoding, system error messages and a nesting measure for JSON. They share no state. Both UTF-8
 * functions step through the bytes with valid_sequence_length, which must be given at least one
 * byte.
 */
#include "verbolt/text.hpp"

#include <cstring>

namespace verbolt {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of bytes, or 0 when it is ill-formed;
// `consumed` is then the length of the maximal subpart to replace.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t& consumed) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  consumed = 1;
  if (lead < 0x80) return 1;
  std::size_t continuation = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The narrowed limits apply to the second byte alone, then go back to 80 to BF. For E2 82 41 the
  // loop accepts 82 and stops at 41, leaving consumed at 2, so one replacement covers both bytes
  // and 41 is read again as a character.
  for (std::size_t k = 1; k <= continuation; ++k) {
    if (k >= bytes.size()) return 0;
    const auto byte = static_cast<unsigned char>(bytes[k]);
    if (byte < lower || byte > upper) return 0;
    lower = 0x80;
    upper = 0xBF;
    consumed = k + 1;
  }
  return continuation + 1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence_length(bytes, consumed);
    if (length > 0) {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    } else {
      out.append(kReplacement);
      // consumed is at least 1, so the loop always moves forward.
      bytes.remove_prefix(consumed);
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence_length(bytes, consumed);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

// Malformed escapes stay as they are, such as "%zz" or a final "%", and a plus sign is not turned
// into a space. "%2F" gives 2 * 16 + 15 = 47, a slash. The decoded bytes need not be valid UTF-8.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string os_error_text(int error_number) {
  char buffer[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

// Measures brackets without validating the JSON. Counting stops once the limit is passed, so with
// a limit of 2 the text "[[[[" answers 3.
int json_nesting_depth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > limit) break;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace verbolt
