/*
 * Rebuilds a text from its old contents, a list of edits and one run of inserted bytes shared by
 * them all. The list reads "size offset:removed:inserted ...", with offsets counted in the old
 * text. One forward pass alternates kept stretches with insertions and returns them as views, so
 * nothing is copied, and `base` and `inserted` must outlive the result.
 */
#include "verbolt/data_file_edits.hpp"

#include <charconv>
#include <cstddef>
#include <optional>

#include "verbolt/text.hpp"

namespace verbolt {
namespace {

std::unexpected<std::string> refused(std::string_view reason) {
  return std::unexpected("edits: " + std::string(reason));
}

// Reads one decimal number ending at `end` (a separator or the end of the text); digits only.
std::optional<std::size_t> take_number(std::string_view& text, char end) {
  // An empty field, a sign or a number too large for size_t is refused. The separator is consumed
  // with the number.
  std::size_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [stop, error] = std::from_chars(first, last, value);
  if (error != std::errc()) return std::nullopt;
  if (stop != last && *stop != end) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(stop - first) + (stop != last ? 1 : 0));
  return value;
}

// A cut before a UTF-8 continuation byte would leave half a character on either side.
bool cuts_a_character(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

}  // namespace

std::expected<std::vector<std::string_view>, std::string> apply_data_file_edits(
    std::string_view base, std::string_view edits, std::string_view inserted,
    std::size_t max_result_bytes) {
  const auto base_size = take_number(edits, ' ');
  if (!base_size) return refused("no size of the text they were made against");
  if (*base_size != base.size()) return refused("made against a text of another size");

  // Base "hello world" with edits "11 0:5:2 11:0:1" and inserted "hi!" gives "hi", " world" and
  // "!".
  std::vector<std::string_view> pieces;
  std::size_t size = 0;
  std::size_t kept_from = 0;    // first byte of `base` not yet kept or removed
  std::size_t insert_from = 0;  // first byte of `inserted` not yet used
  auto add = [&](std::string_view piece) {
    size += piece.size();
    if (!piece.empty()) pieces.push_back(piece);
  };
  while (!edits.empty()) {
    const auto offset = take_number(edits, ':');
    const auto removed = offset ? take_number(edits, ':') : std::nullopt;
    const auto added = removed ? take_number(edits, ' ') : std::nullopt;
    if (!added) return refused("not \"offset:removed:inserted\"");
    // An equal offset is allowed, so insertions at one place follow each other in list order.
    if (*offset < kept_from) return refused("out of order or overlapping");
    // Subtracting, after the offset is known to fit, keeps a huge count from wrapping round in a
    // sum.
    if (*offset > base.size() || *removed > base.size() - *offset) {
      return refused("past the end of the text");
    }
    if (*added > inserted.size() - insert_from) return refused("fewer bytes sent than inserted");
    const std::string_view piece = inserted.substr(insert_from, *added);
    if (cuts_a_character(base, *offset) || cuts_a_character(base, *offset + *removed) ||
        !is_valid_utf8(piece)) {
      return refused("a character cut in two");
    }
    add(base.substr(kept_from, *offset - kept_from));
    add(piece);
    kept_from = *offset + *removed;
    insert_from += *added;
    if (size > max_result_bytes) return refused("the result is larger than the limit");
  }
  if (insert_from != inserted.size()) return refused("more bytes sent than inserted");
  add(base.substr(kept_from));
  // Checked again because the tail kept after the last edit was not yet counted.
  if (size > max_result_bytes) return refused("the result is larger than the limit");
  return pieces;
}

}  // namespace verbolt
