#include "verbolt/data_file_request.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scoped_environment.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/host_message.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIdentifier = "com.verbolt.desktop";
constexpr std::string_view kPage = "verbolt://localhost/#trainer";

class DataFileRequestTest : public ::testing::Test {
 protected:
  DataFileRequestTest()
      : data_home_(fs::temp_directory_path() /
                   ("verbolt-scheme-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(data_home_);
  }
  ~DataFileRequestTest() override { fs::remove_all(data_home_); }

  fs::path data_dir() const { return data_home_ / kIdentifier; }
  DataFileResponse get(std::string_view path, std::string_view known = {}) {
    return answer_data_file_request(data_dir(), {"GET", path, {}, known, kPage, {}});
  }
  DataFileResponse put(std::string_view path, std::string_view body, std::string_view known = {}) {
    return answer_data_file_request(data_dir(), {"PUT", path, body, known, kPage, {}});
  }
  DataFileResponse patch(std::string_view edits, std::string_view inserted, std::string_view known) {
    return answer_data_file_request(
        data_dir(), {"PATCH", "/data-files/app_data.json", inserted, known, kPage, edits});
  }

  fs::path data_home_;
};

TEST_F(DataFileRequestTest, WritesAndReadsTheSameFilesAsTheCommands) {
  ::testing::internal::CaptureStderr();
  const auto missing = get("/data-files/app_data.json");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, read_data_file(data_dir(), "app_data.json").error().message);

  const auto written = put("/data-files/app_data.json", "{\"a\":\"p\xC3\xA3o\"}");
  ASSERT_EQ(written.status, 200) << written.body;
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(), "{\"a\":\"p\xC3\xA3o\"}");
  ASSERT_TRUE(write_data_file(data_dir(), "user custom.json", "[\"x\"]").has_value());
  const auto read = get("/data-files/user%20custom.json");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(read.body, "[\"x\"]");
  EXPECT_FALSE(read.version.empty());
}

TEST_F(DataFileRequestTest, AnswersUnchangedUntilTheFileChangesOnDisk) {
  ::testing::internal::CaptureStderr();
  const auto written = put("/data-files/app_data.json", "{}");
  ASSERT_EQ(written.status, 200);
  const auto again = get("/data-files/app_data.json", written.version);
  EXPECT_EQ(again.status, kDataFileUnchanged);
  EXPECT_TRUE(again.body.empty());

  // Another program's write replaces the file: a new identity, so a full read again.
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", "{\"outside\":1}").has_value());
  const auto changed = get("/data-files/app_data.json", written.version);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "{\"outside\":1}");
  EXPECT_NE(changed.version, written.version);
}

TEST_F(DataFileRequestTest, AWriteNamingAVersionReplacesOnlyThatVersion) {
  ::testing::internal::CaptureStderr();
  const auto first = put("/data-files/app_data.json", "{\"n\":1}");
  ASSERT_EQ(first.status, 200);
  const auto second = put("/data-files/app_data.json", "{\"n\":2}", first.version);
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_NE(second.version, first.version);

  // An outside edit after the page's last write: the page's write is refused, the edit stays.
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", "{\"outside\":1}").has_value());
  const auto stale = put("/data-files/app_data.json", "{\"n\":3}", second.version);
  EXPECT_EQ(stale.status, kDataFileChanged);
  EXPECT_EQ(stale.version, data_file_version(data_dir(), "app_data.json"));
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(), "{\"outside\":1}");

  // A file removed meanwhile is a change too.
  std::filesystem::remove(data_dir() / "app_data.json");
  const auto gone = put("/data-files/app_data.json", "{\"n\":4}", stale.version);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(gone.status, kDataFileChanged);
  EXPECT_TRUE(gone.version.empty());
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "app_data.json"));
}

TEST_F(DataFileRequestTest, EditsChangeOnlyTheVersionTheyWereMadeOn) {
  ::testing::internal::CaptureStderr();
  const auto first = put("/data-files/app_data.json", "{\"a\":1,\"b\":\"p\xC3\xA3o\"}");
  ASSERT_EQ(first.status, 200);
  const auto edited = patch("18 5:1:2 17:0:7", "12,\"c\":[]", first.version);
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(),
            "{\"a\":12,\"b\":\"p\xC3\xA3o\",\"c\":[]}");
  EXPECT_EQ(edited.version, data_file_version(data_dir(), "app_data.json"));

  // Refused, the file left as it is: no version, edits that do not fit, a result that is not
  // UTF-8 (an edit cutting a character in two), an outside edit since.
  const std::string before = read_data_file(data_dir(), "app_data.json").value();
  EXPECT_EQ(patch("26 5:1:1", "3", {}).status, 400);
  EXPECT_EQ(patch("25 5:1:1", "3", edited.version).status, 400);
  EXPECT_EQ(patch("26 14:1:1", "x", edited.version).status, 400);
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(), before);
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", "{\"outside\":1}").has_value());
  const auto stale = patch("26 5:1:1", "3", edited.version);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stale.status, kDataFileChanged);
  EXPECT_EQ(stale.version, data_file_version(data_dir(), "app_data.json"));
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(), "{\"outside\":1}");
}

TEST_F(DataFileRequestTest, RefusesWhatTheCommandsRefuseWithTheirTexts) {
  struct Case {
    std::string encoded;
    std::string name;  // as the command would get it
  };
  const Case cases[] = {
      {"", ""},
      {".", "."},
      {"..", ".."},
      {"a%2Fb", "a/b"},
      {"..%2Fapp_data.json", "../app_data.json"},
      {"%2Fetc%2Fpasswd", "/etc/passwd"},
      {"a%00b", std::string("a\0b", 3)},
  };
  for (const auto& [encoded, name] : cases) {
    SCOPED_TRACE(encoded);
    const std::string path = std::string(kDataFilePathPrefix) + encoded;
    const auto read = get(path);
    const auto written = put(path, "x");
    EXPECT_EQ(read.status, 400);
    EXPECT_EQ(written.status, 400);
    EXPECT_EQ(read.body, read_data_file(data_dir(), name).error().message);
    EXPECT_EQ(written.body, write_data_file(data_dir(), name, "x").error().message);
  }
  // Only names the commands can be given at all: those are JSON text, so UTF-8.
  EXPECT_EQ(get("/data-files/%FF.json").status, 400);
  EXPECT_FALSE(fs::exists(data_home_));
}

TEST_F(DataFileRequestTest, RefusesOtherCallersMethodsOversizeAndUnreadableBodies) {
  const struct {
    std::string_view method;
    std::string_view caller;
    std::string body;
    int status;
  } cases[] = {
      {"GET", "https://example.com/", "", 403},
      {"PUT", "verbolt://localhost.example.com/", "{}", 403},
      {"PUT", "", "{}", 403},
      {"DELETE", kPage, "", 405},
      {"POST", kPage, "{}", 405},
      {"PATCH", kPage, std::string(kMaxMessageBytes + 1, ' '), 413},
      {"PUT", kPage, std::string(kMaxMessageBytes + 1, ' '), 413},
      {"PUT", kPage, "\xFF\xFE", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " from " + std::string(c.caller));
    const auto answer = answer_data_file_request(
        data_dir(), {c.method, "/data-files/app_data.json", c.body, {}, c.caller, {}});
    EXPECT_EQ(answer.status, c.status);
    EXPECT_FALSE(answer.body.empty());
    EXPECT_TRUE(answer.version.empty());
  }
  EXPECT_FALSE(fs::exists(data_home_));
}

TEST_F(DataFileRequestTest, AFailedWriteAnswersTheCommandsErrorAndKeepsTheFile) {
  ::testing::internal::CaptureStderr();
  fs::create_directories(data_dir() / "folder.json");
  const auto answer = put("/data-files/folder.json", "x");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "write: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(data_dir() / "folder.json"));
}

}  // namespace
}  // namespace verbolt
