#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace verbolt {

// A change to a data file sent as the bytes that differ instead of the whole file: most of an
// answer's megabyte of history is what the file already holds.
//
// `edits` is the size in bytes of the text the page changed, then one "offset:removed:inserted"
// per edit, all separated by single spaces, offsets ascending and counted in that text; `inserted`
// is the inserted bytes of every edit one after the other. "1000 10:2:3 500:0:7" removes bytes
// 10 and 11 and puts the first 3 inserted bytes there, and puts the next 7 before byte 500.
// Anything else (a base of another size, edits out of order, overlapping or past the end, inserted
// bytes left over or missing, a cut inside a UTF-8 character, inserted bytes that are not UTF-8, a
// result over the size limit) is refused with the reason: the page then sends the whole file.
// The edited text is the answer's pieces one after the other, views into `base` and `inserted`;
// it is UTF-8 when `base` is.
std::expected<std::vector<std::string_view>, std::string> apply_data_file_edits(
    std::string_view base, std::string_view edits, std::string_view inserted,
    std::size_t max_result_bytes);

}  // namespace verbolt
