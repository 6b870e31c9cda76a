#include "verbolt/data_file_edits.hpp"

#include <gtest/gtest.h>

namespace verbolt {
namespace {

constexpr std::size_t kLimit = 64;

std::string joined(const std::vector<std::string_view>& pieces) {
  std::string text;
  for (const auto piece : pieces) text += piece;
  return text;
}

TEST(DataFileEditsTest, AppliesEditsInTheirPlaces) {
  const struct {
    std::string_view edits;
    std::string_view inserted;
    std::string_view result;
  } cases[] = {
      {"10", "", "0123456789"},                            // nothing changed
      {"10 3:2:3", "abc", "012abc56789"},                  // replaced, longer
      {"10 0:0:2", "ab", "ab0123456789"},                  // inserted before the first byte
      {"10 10:0:2", "ab", "0123456789ab"},                 // appended
      {"10 0:10:0", "", ""},                               // all removed
      {"10 1:1:1 2:0:0 4:2:0 9:1:2", "xyz", "0x23678yz"},  // several, one empty, touching
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edits);
    const auto result = apply_data_file_edits("0123456789", c.edits, c.inserted, kLimit);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(joined(*result), c.result);
  }
}

TEST(DataFileEditsTest, RefusesEditsThatDoNotFitTheText) {
  const struct {
    std::string_view edits;
    std::string_view inserted;
  } cases[] = {
      {"", ""},         // no size
      {"9 0:1:0", ""},  // made against another text
      {"11 0:1:0", ""},
      {"10 5:1:0 4:1:0", ""},  // out of order
      {"10 2:3:0 4:1:0", ""},  // overlapping
      {"10 11:0:1", "a"},      // past the end
      {"10 8:3:0", ""},
      {"10 0:1:2", "a"},   // fewer bytes sent than inserted
      {"10 0:1:1", "ab"},  // bytes left over
      {"10 0:1", "a"},     // malformed
      {"10 0:1:1:1", "a"},
      {"10 -1:1:0", ""},
      {"10 +1:1:0", ""},
      {"10 0x1:1:0", ""},
      {"10  0:1:0", ""},
      {"10 99999999999999999999999:1:0", ""},
      {"10 0:0:60",
       std::string_view(
           "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")},  // over the limit
      {"10 0:1:1", "\xC3"},  // inserted bytes that are not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edits);
    const auto result = apply_data_file_edits("0123456789", c.edits, c.inserted, kLimit);
    ASSERT_FALSE(result.has_value()) << joined(*result);
    EXPECT_TRUE(result.error().starts_with("edits: ")) << result.error();
  }
  // "p\xC3\xA3o!": a cut before the continuation byte of the "ã" splits it.
  for (const std::string_view edits : {"5 2:1:1", "5 1:1:1", "5 0:2:1"}) {
    SCOPED_TRACE(edits);
    const auto result = apply_data_file_edits("p\xC3\xA3o!", edits, "x", kLimit);
    ASSERT_FALSE(result.has_value()) << joined(*result);
    EXPECT_TRUE(result.error().starts_with("edits: ")) << result.error();
  }
}

}  // namespace
}  // namespace verbolt
