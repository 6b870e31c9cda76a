/*
 * Tells whether a run of bytes, possibly split over several pieces, is exactly one JSON value with
 * optional whitespace around it. It builds no values: Cursor hands out single bytes, the take
 * functions consume one token each, and is_json_text moves between three states. Open arrays and
 * objects sit in a vector rather than in recursive calls, so deep nesting does not use up the call
 * stack.
 */
#include "verbolt/json_text.hpp"

#include <cstddef>
#include <vector>

namespace verbolt {
namespace {

constexpr int kEnd = -1;

// Reads the pieces as one run of bytes, without joining them.
class Cursor {
 public:
  explicit Cursor(std::span<const std::string_view> pieces) : pieces_(pieces) {}

  // Steps over finished and empty pieces, so a token may straddle them: "tr" and "ue" read as
  // true. The cast to unsigned keeps a 0xFF byte at 255, apart from kEnd.
  int peek() {
    while (piece_ < pieces_.size() && at_ == pieces_[piece_].size()) {
      ++piece_;
      at_ = 0;
    }
    return piece_ < pieces_.size() ? static_cast<unsigned char>(pieces_[piece_][at_]) : kEnd;
  }
  // Expects a peek() just before, which has moved piece_ to a piece with an unread byte. After the
  // end it changes at_ alone, which peek() then ignores.
  void advance() { ++at_; }
  // Takes `c` when it comes next.
  bool take(int c) {
    if (peek() != c) return false;
    advance();
    return true;
  }
  void skip_whitespace() {
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) advance();
  }

 private:
  std::span<const std::string_view> pieces_;
  std::size_t piece_ = 0;
  std::size_t at_ = 0;
};

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

bool is_hex(int c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// After the opening quote.
bool take_string_rest(Cursor& in) {
  for (;;) {
    const int c = in.peek();
    // Fails on an unterminated string and on a raw control character, which JSON allows only in
    // escaped form.
    if (c == kEnd || c < 0x20) return false;
    in.advance();
    if (c == '"') return true;
    if (c != '\\') continue;
    const int escaped = in.peek();
    in.advance();
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u':
        for (int k = 0; k < 4; ++k) {
          if (!is_hex(in.peek())) return false;
          in.advance();
        }
        break;
      default:
        return false;
    }
  }
}

bool take_digits(Cursor& in) {
  if (!is_digit(in.peek())) return false;
  while (is_digit(in.peek())) in.advance();
  return true;
}

bool take_number(Cursor& in) {
  in.take('-');
  // A leading 0 ends the integer part. For "01" the number stops after the 0, and the caller then
  // refuses the 1 as neither a separator nor the end.
  if (!in.take('0') && !take_digits(in)) return false;
  if (in.take('.') && !take_digits(in)) return false;
  if (in.take('e') || in.take('E')) {
    // Takes at most one sign; in "1e+-2" the minus is left over and take_digits fails on it.
    if (!in.take('+')) in.take('-');
    if (!take_digits(in)) return false;
  }
  return true;
}

bool take_word(Cursor& in, std::string_view word) {
  for (const char c : word) {
    if (!in.take(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

bool is_json_text(std::span<const std::string_view> pieces) {
  Cursor in(pieces);
  // The open arrays and objects, innermost last.
  std::vector<char> open;
  enum class Next { value, key, after_value };
  Next next = Next::value;
  in.skip_whitespace();
  for (;;) {
    switch (next) {
      case Next::value: {
        const int c = in.peek();
        if (c == '{' || c == '[') {
          in.advance();
          in.skip_whitespace();
          // Empty containers are closed here and never pushed. A closing bracket is not accepted
          // in the value state itself, so "[1,]" fails after its comma.
          if (in.take(c == '{' ? '}' : ']')) {
            next = Next::after_value;
          } else {
            open.push_back(static_cast<char>(c));
            next = c == '{' ? Next::key : Next::value;
          }
          continue;
        }
        bool scalar = false;
        if (c == '-' || is_digit(c)) {
          scalar = take_number(in);
        } else {
          // The first byte is consumed before the switch, which is why the words below lack their
          // first letter. Empty input arrives here as kEnd and ends as no scalar.
          in.advance();
          switch (c) {
            case '"':
              scalar = take_string_rest(in);
              break;
            case 't':
              scalar = take_word(in, "rue");
              break;
            case 'f':
              scalar = take_word(in, "alse");
              break;
            case 'n':
              scalar = take_word(in, "ull");
              break;
            default:
              break;
          }
        }
        if (!scalar) return false;
        next = Next::after_value;
        continue;
      }
      case Next::key:
        if (!in.take('"') || !take_string_rest(in)) return false;
        in.skip_whitespace();
        if (!in.take(':')) return false;
        in.skip_whitespace();
        next = Next::value;
        continue;
      case Next::after_value:
        in.skip_whitespace();
        // With nothing open, only the end may follow, so "1 2" is refused.
        if (open.empty()) return in.peek() == kEnd;
        if (in.take(',')) {
          in.skip_whitespace();
          next = open.back() == '{' ? Next::key : Next::value;
        } else if (in.take(open.back() == '{' ? '}' : ']')) {
          open.pop_back();
        } else {
          return false;
        }
        continue;
    }
  }
}

bool is_json_text(std::string_view text) {
  return is_json_text(std::span<const std::string_view>(&text, 1));
}

}  // namespace verbolt
