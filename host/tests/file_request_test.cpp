/*
 * Checks how a request path is turned into a file of an asset table, and which content type the
 * file gets. The fixture fills a small table, and its tests send paths through one helper that
 * keeps the debug lines of the latest lookup, so a test can check the answer and also the names
 * tried before it. One test builds a table without a start page to reach the failure at the end of
 * that search. The last test needs no table: it hands names and bytes straight to the content type
 * function.
 */
#include "verbolt/file_request.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "test_asset_table.hpp"

namespace verbolt {
namespace {

using testing::TestAssetTable;

const std::string kIndex = "<!doctype html><title>Verbolt</title>";
// The length is given because the text holds zero bytes: built from the bare literal, the string
// would end after four bytes, at the first zero. The WAV and WOFF2 samples below need their 16 and
// 12 for the same reason.
const std::string kMp3 = std::string("ID3\x04\x00\x00\x00\x00\x00\x00", 10) + "frames";
const std::string kWav = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
const std::string kWoff2 = std::string("wOF2\x00\x01\x00\x00rest", 12);

class FileRequestTest : public ::testing::Test {
 protected:
  FileRequestTest() {
    // Names are stored decoded, as raw UTF-8 bytes, while requests carry them percent-encoded. The
    // last entry goes in through add_raw because CorruptEntryCountsAsAMiss needs bytes that fail
    // to decompress.
    assets_.add("/index.html", kIndex)
        .add("/favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
        .add("/data/verbs.json", "{\"ser\":[]}")
        .add("/data/audio/\xC3\xA1gua_fria.mp3", kMp3)
        .add("/sounds/correct.wav", kWav)
        .add("/fonts/Inter18pt-Bold.woff2", kWoff2)
        .add("/frame/main.js", "import './router.js';")
        .add("/frame/worker.mjs", "export {};")
        .add("/scss/main.css", "body{margin:0}")
        .add("/help/index.html", "<p>help</p>")
        .add("/notes.txt", "plain words")
        .add_raw("/broken.html", "this is not a brotli stream");
  }

  // Clears the lines first, so debug_lines_ describes the latest request alone. Each line is
  // copied into a string because the view need not outlive the callback.
  std::expected<ServedFile, std::string> request(std::string_view uri_path) {
    debug_lines_.clear();
    return resolve_file_request(assets_.table(), uri_path,
                                [this](std::string_view line) { debug_lines_.emplace_back(line); });
  }

  // A test may add entries before it calls request(), which asks for the table anew on each call.
  TestAssetTable assets_;
  std::vector<std::string> debug_lines_;
};

struct Case {
  std::string uri_path;
  std::string served_path;
  std::string content_type;
};

TEST_F(FileRequestTest, ServesEachRequestWithItsFileAndContentType) {
  // Paths and types vary together here: an empty path and "/" both give the start page, "%C3%A1"
  // is decoded before the lookup, "/help/" reaches the index page of its folder, and a slash after
  // a file name is ignored.
  const std::vector<Case> cases{
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/data/verbs.json", "/data/verbs.json", "application/json"},
      {"/favicon.svg", "/favicon.svg", "image/svg+xml"},
      {"/data/audio/%C3%A1gua_fria.mp3", "/data/audio/\xC3\xA1gua_fria.mp3", "audio/mpeg"},
      {"/sounds/correct.wav", "/sounds/correct.wav", "audio/x-wav"},
      {"/fonts/Inter18pt-Bold.woff2", "/fonts/Inter18pt-Bold.woff2", "font/woff2"},
      {"/frame/main.js", "/frame/main.js", "text/javascript"},
      {"/frame/worker.mjs", "/frame/worker.mjs", "text/javascript"},
      {"/scss/main.css", "/scss/main.css", "text/css"},
      {"/notes.txt", "/notes.txt", "text/plain"},
      {"/help/", "/help/index.html", "text/html"},
      {"/data/verbs.json/", "/data/verbs.json", "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri_path);
    const auto served = request(c.uri_path);
    ASSERT_TRUE(served.has_value()) << served.error();
    EXPECT_EQ(served->path, c.served_path);
    EXPECT_EQ(served->content_type, c.content_type);
  }
}

// The sample holds zero bytes, so equality also shows that the body is not cut at the first of
// them. A name found at once logs nothing.
TEST_F(FileRequestTest, AnswersTheDecompressedBytes) {
  const auto served = request("/data/audio/%C3%A1gua_fria.mp3");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->body, kMp3);
  EXPECT_TRUE(debug_lines_.empty());
}

TEST_F(FileRequestTest, UnknownPathFallsBackToTheStartPageAfterTwoLoggedMisses) {
  const auto served = request("/decks");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->path, "/index.html");
  EXPECT_EQ(served->content_type, "text/html");
  EXPECT_EQ(served->body, kIndex);
  // The search goes decks, decks.html, decks/index.html, index.html. Each miss logs one line
  // naming the next candidate, and the last candidate is found, so three lines remain.
  EXPECT_EQ(debug_lines_, (std::vector<std::string>{
                              "asset \"decks\" not found; trying \"decks.html\"",
                              "asset \"decks.html\" not found; trying \"decks/index.html\"",
                              "asset \"decks/index.html\" not found; trying \"index.html\"",
                          }));
}

TEST_F(FileRequestTest, CorruptEntryCountsAsAMiss) {
  const auto served = request("/broken.html");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->path, "/index.html");
  // Must stop the test here when nothing was logged, since front() on an empty vector is
  // undefined.
  ASSERT_FALSE(debug_lines_.empty());
  EXPECT_EQ(debug_lines_.front(),
            "asset \"broken.html\" does not decompress; trying \"broken.html.html\"");
}

TEST_F(FileRequestTest, InvalidUtf8AfterDecodingBecomesReplacementCharacters) {
  // The literal is split because a hex escape takes as many hex digits as follow: joined, "\xBD"
  // and "b" would be read as one escape. The three bytes are U+FFFD, which replaces the lone byte
  // FF that "%FF" decodes to.
  assets_.add(
      "/a\xEF\xBF\xBD"
      "b.txt",
      "replaced");
  const auto served = request("/a%FFb.txt");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->body, "replaced");
}

TEST_F(FileRequestTest, IncompletePercentEscapesStayAsTheyAre) {
  // A percent sign counts as an escape only with two hex digits after it; ".t" and "zz" are not,
  // so the names are looked up with the sign in place.
  assets_.add("/100%.txt", "percent").add("/%zz.txt", "letters");
  EXPECT_EQ(request("/100%.txt")->body, "percent");
  EXPECT_EQ(request("/%zz.txt")->body, "letters");
}

TEST(FileRequestWithoutStartPage, FailsWithAssetNotFound) {
  TestAssetTable assets;
  assets.add("/other.html", "x");
  std::vector<std::string> lines;
  const auto served = resolve_file_request(
      assets.table(), "/missing", [&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_FALSE(served.has_value());
  // The error names the last candidate, not the path asked for. That final miss is in the error
  // and not in the log, which is why three lines are expected for four names.
  EXPECT_EQ(served.error(), "asset not found: index.html");
  EXPECT_EQ(lines.size(), 3u);
}

TEST(ContentType, SniffsBinarySignaturesButLeavesTextToTheExtension) {
  // For "/a.bin" a known signature decides the type, and unknown bytes give the general binary
  // type. "/x.svg" keeps its own type even with PNG bytes, and an unknown or absent extension with
  // plain text gives text/html.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"/a.bin", std::string("\xFF\xFB\x90\x00", 4), "audio/mpeg"},
      {"/a.bin", "wOFF....", "font/woff"},
      {"/a.bin", std::string("\x00\x01\x00\x00\x00\x10", 6), "font/ttf"},
      {"/a.bin", "OTTO....", "font/otf"},
      {"/a.bin", "\x89PNG\r\n\x1A\n....", "image/png"},
      {"/a.bin", "GIF89a..", "image/gif"},
      {"/a.bin", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"/a.bin", std::string("\x00\x00\x01\x00\x01\x00", 6), "image/vnd.microsoft.icon"},
      {"/a.bin", "%PDF-1.7", "application/pdf"},
      {"/a.bin", std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "image/webp"},
      {"/a.bin", "plain bytes", "application/octet-stream"},
      {"/x.svg", "\x89PNG\r\n\x1A\n....", "image/svg+xml"},
      {"/page.html", "<!doctype html>", "text/html"},
      {"/data.json", "{}", "application/json"},
      {"/data.jsonld", "{}", "application/ld+json"},
      {"/table.csv", "a,b", "text/csv"},
      {"/doc.rtf", "{\\rtf1}", "application/rtf"},
      {"/style.less", "a{}", "text/css"},
      {"/clip.mp4", "....", "video/mp4"},
      {"/favicon.ico", "....", "image/vnd.microsoft.icon"},
      {"/unknown.xyz", "text", "text/html"},
      {"/no-extension", "text", "text/html"},
  };
  for (const auto& [path, bytes, type] : cases) {
    // The bytes are part of the trace because many cases share the path "/a.bin".
    SCOPED_TRACE(std::string(path).append(" ").append(bytes));
    EXPECT_EQ(content_type_for(path, bytes), type);
  }
}

}  // namespace
}  // namespace verbolt
