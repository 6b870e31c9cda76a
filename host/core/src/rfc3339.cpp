/*
 * Checks an RFC 3339 timestamp and rewrites it in one uniform spelling. normalize_rfc3339 walks
 * the text once from left to right with a Reader, whose position is the only state, and returns at
 * the first part that does not fit. The numbers are range-checked as they are read, and the result
 * is put together from them at the end. The time is not converted to UTC: an offset other than
 * zero stays as given.
 */
#include "verbolt/rfc3339.hpp"

#include <cstdio>

namespace verbolt {
namespace {

// Zero-padded to `width` digits.
std::string padded(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

// A cursor over text it does not own, so the viewed characters must outlive it. The position moves
// past a character only once that character has been accepted.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Exactly `count` digits.
  std::expected<int, std::string> digits(int count, std::string_view what) {
    int value = 0;
    for (int index = 0; index < count; ++index) {
      if (position_ >= text_.size()) {
        return std::unexpected("premature end of input in the " + std::string(what));
      }
      const char c = text_[position_];
      if (c < '0' || c > '9')
        return std::unexpected("expected a digit in the " + std::string(what));
      value = value * 10 + (c - '0');
      ++position_;
    }
    return value;
  }

  std::expected<void, std::string> literal(char expected, std::string_view after) {
    if (position_ >= text_.size()) {
      return std::unexpected("premature end of input after the " + std::string(after));
    }
    if (text_[position_] != expected) {
      return std::unexpected("expected '" + std::string(1, expected) + "' after the " +
                             std::string(after));
    }
    ++position_;
    return {};
  }

  bool at_end() const { return position_ >= text_.size(); }
  // Needs a character at the position, so callers ask at_end first.
  char peek() const { return text_[position_]; }
  void skip() { ++position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// Gregorian rule: 2000 is a leap year through the 400 test, while 1900 is not, being divisible by
// 100 but not by 400.
bool is_leap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be known to lie in 1 to 12, as it indexes the table.
int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Passes an earlier parse error through unchanged, so a missing digit is not reported as a range
// problem. Both limits are allowed values.
std::expected<int, std::string> ranged(std::expected<int, std::string> value, int low, int high,
                                       std::string_view what) {
  if (value && (*value < low || *value > high)) {
    return std::unexpected("the " + std::string(what) + " is out of range");
  }
  return value;
}

}  // namespace

// For example, "2024-02-29t10:00:00.500+00:00" becomes "2024-02-29T10:00:00.5Z". Because offsets
// are kept, two texts for the same instant can still give different strings, such as
// 12:00:00+02:00 and 10:00:00Z.
std::expected<std::string, std::string> normalize_rfc3339(std::string_view text) {
  Reader reader(text);
  const auto year = reader.digits(4, "year");
  if (!year) return std::unexpected(year.error());
  if (auto dash = reader.literal('-', "year"); !dash) return std::unexpected(dash.error());
  const auto month = ranged(reader.digits(2, "month"), 1, 12, "month");
  if (!month) return std::unexpected(month.error());
  if (auto dash = reader.literal('-', "month"); !dash) return std::unexpected(dash.error());
  const auto day = reader.digits(2, "day");
  if (!day) return std::unexpected(day.error());
  // This has to come after the year and month checks, since the limit depends on both: 29 February
  // passes for 2024 and fails for 2023.
  if (*day < 1 || *day > days_in_month(*year, *month)) {
    return std::unexpected(std::string("the day is out of range for the month"));
  }
  if (reader.at_end()) return std::unexpected(std::string("premature end of input after the day"));
  if (reader.peek() != 'T' && reader.peek() != 't') {
    return std::unexpected(std::string("expected 'T' between the date and the time"));
  }
  reader.skip();
  const auto hour = ranged(reader.digits(2, "hour"), 0, 23, "hour");
  if (!hour) return std::unexpected(hour.error());
  if (auto colon = reader.literal(':', "hour"); !colon) return std::unexpected(colon.error());
  const auto minute = ranged(reader.digits(2, "minute"), 0, 59, "minute");
  if (!minute) return std::unexpected(minute.error());
  if (auto colon = reader.literal(':', "minute"); !colon) return std::unexpected(colon.error());
  // 60 is a leap second, which RFC 3339 allows.
  const auto second = ranged(reader.digits(2, "second"), 0, 60, "second");
  if (!second) return std::unexpected(second.error());

  // Kept as text, so a fraction of any length loses no precision. Trailing zeros go: "250" becomes
  // "25", and "000" becomes empty, which drops the dot from the result as well.
  std::string fraction;
  if (!reader.at_end() && reader.peek() == '.') {
    reader.skip();
    while (!reader.at_end() && reader.peek() >= '0' && reader.peek() <= '9') {
      fraction.push_back(reader.peek());
      reader.skip();
    }
    // Tested before the zeros are trimmed, so that "10:00:00." is an error while "10:00:00.0" is
    // accepted.
    if (fraction.empty()) return std::unexpected(std::string("expected a digit after '.'"));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }

  // The offset is mandatory; this check also makes the peek below valid.
  if (reader.at_end()) return std::unexpected(std::string("premature end of input: no UTC offset"));
  std::string offset;
  const char sign = reader.peek();
  if (sign == 'Z' || sign == 'z') {
    reader.skip();
    offset = "Z";
  } else if (sign == '+' || sign == '-') {
    reader.skip();
    const auto offset_hour = ranged(reader.digits(2, "offset hour"), 0, 23, "offset hour");
    if (!offset_hour) return std::unexpected(offset_hour.error());
    if (auto colon = reader.literal(':', "offset hour"); !colon) {
      return std::unexpected(colon.error());
    }
    const auto offset_minute = ranged(reader.digits(2, "offset minute"), 0, 59, "offset minute");
    if (!offset_minute) return std::unexpected(offset_minute.error());
    // Both +00:00 and -00:00 turn into "Z"; other offsets keep their sign and are padded to two
    // digits each.
    offset = *offset_hour == 0 && *offset_minute == 0
                 ? "Z"
                 : std::string(1, sign) + padded(*offset_hour, 2) + ":" + padded(*offset_minute, 2);
  } else {
    return std::unexpected(std::string("expected 'Z' or a UTC offset after the time"));
  }
  // Without this, text such as "...Z and more" would pass with its tail silently dropped.
  if (!reader.at_end()) return std::unexpected(std::string("unexpected trailing characters"));

  return padded(*year, 4) + "-" + padded(*month, 2) + "-" + padded(*day, 2) + "T" +
         padded(*hour, 2) + ":" + padded(*minute, 2) + ":" + padded(*second, 2) +
         (fraction.empty() ? "" : "." + fraction) + offset;
}

}  // namespace verbolt
