/*
 * Exercises answer_data_file_request the way a page would call it, with GET, PUT and PATCH
 * requests against a real directory, and compares its answers with read_data_file and
 * write_data_file working on the same files. The thread through the tests is the version: an
 * answer hands one out, the next request names it, and a write is refused when the file has
 * changed since. Helpers play the other program that edits the file, before a request or, through
 * a process-wide hook, in the middle of one. A stderr capture has to end before the next begins.
 */
#include "verbolt/data_file_request.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "scoped_environment.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/host_message.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIdentifier = "com.verbolt.desktop";
constexpr std::string_view kPage = "verbolt://localhost/#trainer";

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses lstat, so a symbolic link is described itself and not its target. The result of the call is
// ignored: a missing file yields the zeros set here, which rename_over relies on for a name not
// yet taken.
struct stat status_of(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// Gives the file back the times it had: what `cp -p`, `touch -r` or `rsync -t` do, and what a
// file system with 1-second times does to two writes within the same second.
void keep_times(const fs::path& path, const struct stat& before) {
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Another program's edits of a data file, each keeping as much of its status as it can.
void rewrite_in_place(const fs::path& path, std::string_view bytes) {
  const struct stat before = status_of(path);
  // Without O_TRUNC the inode stays and pwrite covers bytes from offset 0, so shorter bytes would
  // leave the old tail behind. kReordered has the size of kDocument, 69 bytes, and replaces it in
  // full.
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  keep_times(path, before);
}

// Gives the name a new inode, where rewrite_in_place keeps the old one. The name may also be free:
// the status is then all zero and the new file gets the epoch as its times, as in the symbolic
// link case below.
void rename_over(const fs::path& path, std::string_view bytes) {
  const struct stat before = status_of(path);
  const fs::path beside = path.string() + ".outside";
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the rename puts it in place.
  std::ofstream(beside, std::ios::binary) << bytes;
  fs::rename(beside, path);
  keep_times(path, before);
}

void append(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Makes an outside edit land inside a write, once, while it is in scope.
class ScopedSwapHook {
 public:
  // The hook is called with the target and whether the swap is done; after_swap picks which kind
  // of call runs the edit. The lambda is mutable because it keeps done as its own state.
  ScopedSwapHook(bool after_swap, std::function<void(const fs::path&)> edit) {
    set_data_file_swap_hook([after_swap, edit = std::move(edit), done = false](
                                const fs::path& target, bool swapped) mutable {
      if (swapped != after_swap || done) return;
      // Set before the edit runs, so a further call, or a write made by the edit itself, does not
      // run it again.
      done = true;
      edit(target);
    });
  }
  ScopedSwapHook(const ScopedSwapHook&) = delete;
  ScopedSwapHook& operator=(const ScopedSwapHook&) = delete;
  // Clears the hook and does not bring back an earlier one, so two of these must not overlap. An
  // edit may capture locals by reference, so the hook has to be gone before they are.
  ~ScopedSwapHook() { set_data_file_swap_hook({}); }
};

bool has_temporary_files(const fs::path& directory) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (is_temporary_file_name(entry.path().filename().string())) return true;
  }
  return false;
}

// A session record and a progress member, as an answer leaves them; the reordering below keeps
// every byte count, so the file's size, and with the times kept its whole status, stays.
constexpr std::string_view kDocument =
    "{\"vb_session:a\":{\"cardIds\":[\"Ol\xC3\xA1\",\"P\xC3\xA3o\"],\"i\":0},\"word_progress\":{}}";
// Offset 47 holds the 0 of "i" in kDocument but the ] of the array here, so an edit made for the
// one would break the other, and a size check would not notice.
constexpr std::string_view kReordered =
    "{\"vb_session:a\":{\"i\":0,\"cardIds\":[\"Ol\xC3\xA1\",\"P\xC3\xA3o\"]},\"word_progress\":{}}";

// The page's edit of kDocument: "i":0 becomes "i":1.
std::string next_card_edits() {
  // The header is the size of the text the edits were made on, then offset:removed:inserted for an
  // edit, counted in bytes. Here that is "69 47:1:1": "i":0 starts at 43, its 0 is 4 further on,
  // and one byte gives way to one byte of the body.
  return std::to_string(kDocument.size()) + " " + std::to_string(kDocument.find("\"i\":0") + 4) +
         ":1:1";
}

// Gives a test its own data home, named after the process and the test so that parallel runs do
// not meet. The constructor clears leftovers but does not create the directory, which lets tests
// check that a refused request left nothing behind.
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
  // An empty known makes the write unconditional; with a version it replaces that version or is
  // refused.
  DataFileResponse put(std::string_view path, std::string_view body, std::string_view known = {}) {
    return answer_data_file_request(data_dir(), {"PUT", path, body, known, kPage, {}});
  }
  DataFileResponse patch(std::string_view edits, std::string_view inserted,
                         std::string_view known) {
    return answer_data_file_request(
        data_dir(), {"PATCH", "/data-files/app_data.json", inserted, known, kPage, edits});
  }

  fs::path file() const { return data_dir() / "app_data.json"; }
  // What a fresh read of the file answers.
  std::string version_on_disk() { return get("/data-files/app_data.json").version; }
  // What the store does after a 412: a fresh read, then its change again over that version.
  DataFileResponse write_again_over_a_fresh_read(std::string_view body) {
    const auto fresh = get("/data-files/app_data.json");
    EXPECT_EQ(fresh.status, 200) << fresh.body;
    return put("/data-files/app_data.json", body, fresh.version);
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
  EXPECT_EQ(stale.version, version_on_disk());
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(), "{\"outside\":1}");

  // A file removed meanwhile is a change too.
  std::filesystem::remove(data_dir() / "app_data.json");
  // stale.version did name the file until it was removed. A write over a version does not create
  // the file anew, and the empty version in the answer tells that there is none.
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
  // Offsets count in the old text of 18 bytes: the 1 at 5 gives way to "12", and the remaining 7
  // inserted bytes go in before the closing brace at 17. Were offsets taken after the first edit,
  // the brace would be at 18. The result has 18 - 1 + 2 + 7 = 26 bytes.
  const auto edited = patch("18 5:1:2 17:0:7", "12,\"c\":[]", first.version);
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(),
            "{\"a\":12,\"b\":\"p\xC3\xA3o\",\"c\":[]}");
  EXPECT_EQ(edited.version, version_on_disk());

  // Refused, the file left as it is: no version, edits that do not fit, a result that is not
  // UTF-8 (an edit cutting a character in two), an outside edit since.
  const std::string before = read_data_file(data_dir(), "app_data.json").value();
  EXPECT_EQ(patch("26 5:1:1", "3", {}).status, 400);
  EXPECT_EQ(patch("25 5:1:1", "3", edited.version).status, 400);
  // Offset 14 is the first byte of a two-byte character; replacing it alone leaves the second byte
  // without its lead byte.
  EXPECT_EQ(patch("26 14:1:1", "x", edited.version).status, 400);
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(), before);
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", "{\"outside\":1}").has_value());
  // The outside text has 13 bytes, not 26, yet the answer is the changed status and not 400: the
  // version is judged before the fit of the edits.
  const auto stale = patch("26 5:1:1", "3", edited.version);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(stale.status, kDataFileChanged);
  EXPECT_EQ(stale.version, version_on_disk());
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
  // Even the PUT requests created no directory, so the name is refused before the write begins.
  EXPECT_FALSE(fs::exists(data_home_));
}

TEST_F(DataFileRequestTest, RefusesOtherCallersMethodsOversizeAndUnreadableBodies) {
  // The second caller begins like the origin in kPage, so comparing by prefix would let it in. The
  // oversize PATCH names no version, which otherwise gives 400, so 413 shows that the size is
  // judged first.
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
  // A directory under the file's name makes the final step of the write fail. The body is not
  // JSON, yet the answer is the write error: the JSON rule does not reach this name.
  fs::create_directories(data_dir() / "folder.json");
  const auto answer = put("/data-files/folder.json", "x");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "write: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(data_dir() / "folder.json"));
}

TEST_F(DataFileRequestTest, AWriteOverAHeldVersionIsRefusedWhenTheBytesChangedWhateverTheStatus) {
  struct Case {
    const char* edit;
    std::function<void(const fs::path&)> make;
  };
  // Several of these edits would pass a weaker check: the size and times look the same, the bytes
  // behind a link are the same, or, with the added space, the JSON means the same. Truncating
  // leaves 34 of 69 bytes.
  const Case cases[] = {
      {"rewritten in place, same size, times kept",
       [](const fs::path& path) { rewrite_in_place(path, kReordered); }},
      {"renamed over, same size, times kept",
       [](const fs::path& path) { rename_over(path, kReordered); }},
      {"truncated", [](const fs::path& path) { fs::resize_file(path, kDocument.size() / 2); }},
      {"appended to", [](const fs::path& path) { append(path, " "); }},
      {"replaced by a link to the same bytes",
       [](const fs::path& path) {
         // app_data.json.copy does not exist yet, so this creates it. The link then leads to the
         // very bytes the held version stood for, and the write still has to be refused.
         rename_over(path.string() + ".copy", kDocument);
         fs::remove(path);
         fs::create_symlink(path.string() + ".copy", path);
       }},
      {"replaced by a named pipe",
       [](const fs::path& path) {
         // Opening a pipe for reading waits for a writer by default, and there is none here, so
         // code that opens it plainly would hang the test.
         fs::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       }},
  };
  const std::string edits = next_card_edits();
  for (const bool edited : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.edit) + (edited ? ", then edits" : ", then a whole write"));
      fs::remove_all(data_home_);
      ::testing::internal::CaptureStderr();
      const auto held = put("/data-files/app_data.json", kDocument);
      ASSERT_EQ(held.status, 200) << held.body;
      c.make(file());
      // symlink_status looks at the link itself, so a link counts as not regular and its kind can
      // be compared afterwards.
      const fs::file_status before_kind = fs::symlink_status(file());
      const std::string outside = fs::is_regular_file(before_kind) ? read_bytes(file()) : "";

      const auto stale = edited ? patch(edits, "1", held.version)
                                : put("/data-files/app_data.json", "{\"page\":1}", held.version);
      EXPECT_EQ(stale.status, kDataFileChanged) << stale.body;
      EXPECT_NE(stale.version, held.version);
      // The outside edit is what the file holds still.
      EXPECT_EQ(fs::symlink_status(file()).type(), before_kind.type());
      if (fs::is_regular_file(before_kind)) {
        EXPECT_EQ(read_bytes(file()), outside);
      }
      EXPECT_FALSE(has_temporary_files(data_dir()));
      ::testing::internal::GetCapturedStderr();
    }
  }
}

TEST_F(DataFileRequestTest, TheStoreMakesItsChangeAgainOverTheOutsideEdit) {
  ::testing::internal::CaptureStderr();
  const auto held = put("/data-files/app_data.json", kDocument);
  rewrite_in_place(file(), kReordered);
  // Its status unchanged, a read may still skip: only the write has to know.
  EXPECT_EQ(patch(next_card_edits(), "1", held.version).status, kDataFileChanged);
  const auto again = write_again_over_a_fresh_read("{\"outside and page\":1}");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(read_bytes(file()), "{\"outside and page\":1}");
}

TEST_F(DataFileRequestTest, AnOutsideEditLandingRightBeforeTheSwapIsKept) {
  struct Case {
    const char* edit;
    std::function<void(const fs::path&)> make;
  };
  // The third case changes no byte and is refused all the same: at this point a different file
  // under the name counts as a change, not just different contents.
  const Case cases[] = {
      {"rewritten in place, same size, times kept",
       [](const fs::path& path) { rewrite_in_place(path, kReordered); }},
      {"renamed over, same size, times kept",
       [](const fs::path& path) { rename_over(path, kReordered); }},
      {"renamed over with the same bytes",
       [](const fs::path& path) { rename_over(path, kDocument); }},
      {"removed", [](const fs::path& path) { fs::remove(path); }},
  };
  for (const bool edited : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.edit) + (edited ? ", edits" : ", a whole write"));
      fs::remove_all(data_home_);
      ::testing::internal::CaptureStderr();
      const auto held = put("/data-files/app_data.json", kDocument);
      ASSERT_EQ(held.status, 200) << held.body;
      // Stays empty when the edit removed the file, and so also tells below whether a file should
      // be there; the other edits leave text.
      std::string outside;
      DataFileResponse answer;
      {
        const ScopedSwapHook hook(false, [&](const fs::path& path) {
          c.make(path);
          if (fs::exists(path)) outside = read_bytes(path);
        });
        answer = edited ? patch(next_card_edits(), "1", held.version)
                        : put("/data-files/app_data.json", "{\"page\":1}", held.version);
      }
      ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(answer.status, kDataFileChanged) << answer.body;
      EXPECT_EQ(fs::exists(file()), !outside.empty());
      if (!outside.empty()) {
        EXPECT_EQ(read_bytes(file()), outside);
      }
      EXPECT_FALSE(has_temporary_files(data_dir()));
    }
  }
}

TEST_F(DataFileRequestTest, TheVersionAnsweredIsOfTheFileWrittenNotOfWhatTheNameHoldsLater) {
  for (const bool over_a_version : {true, false}) {
    SCOPED_TRACE(over_a_version ? "over a version" : "unconditional");
    fs::remove_all(data_home_);
    ::testing::internal::CaptureStderr();
    const auto held = put("/data-files/app_data.json", kDocument);
    ASSERT_EQ(held.status, 200) << held.body;
    DataFileResponse mine;
    {
      // Another program's file, renamed over the page's right after it went in place.
      const ScopedSwapHook hook(true, [](const fs::path& path) { rename_over(path, kReordered); });
      mine = put("/data-files/app_data.json", kDocument, over_a_version ? held.version : "");
    }
    ASSERT_EQ(mine.status, 200) << mine.body;
    // The file now under the name has the same size as the page's, so edits for offset 47 would
    // seem to fit it. The version has to name the file that was written, or the next patch would
    // be accepted.
    EXPECT_NE(mine.version, version_on_disk());
    // So the page's next edits are refused instead of landing at the wrong places.
    EXPECT_EQ(patch(next_card_edits(), "1", mine.version).status, kDataFileChanged);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_bytes(file()), kReordered);
  }
}

TEST_F(DataFileRequestTest, ReadsOnlyRegularFilesWithinTheLimitNeverThroughALink) {
  const fs::path outside = data_home_ / "outside.json";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string_view error;
  };
  // The sparse file is extended to 1073741824 bytes without storing them, well over the 67108864
  // of 64 MiB, so the test needs hardly any disk space.
  const Case cases[] = {
      {"a named pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "read: not a regular file"},
      {"a link to a file outside", [&](const fs::path& path) { fs::create_symlink(outside, path); },
       "read: not a regular file"},
      {"a sparse file of 1 GiB",
       [](const fs::path& path) {
         std::ofstream(path, std::ios::binary) << "{}";
         fs::resize_file(path, std::uintmax_t{1} << 30);
       },
       "read: the file is larger than the limit of 64 MiB"},
      {"a directory", [](const fs::path& path) { fs::create_directories(path); },
       "read: Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data_home_);
    fs::create_directories(data_dir());
    std::ofstream(outside, std::ios::binary) << "{\"secret\":1}";
    c.make(file());
    ::testing::internal::CaptureStderr();
    const auto read = get("/data-files/app_data.json");
    const auto known = get("/data-files/app_data.json", "1-2-3-4.5-00");
    const auto command = read_data_file(data_dir(), "app_data.json");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read.status, 500);
    EXPECT_EQ(read.body, c.error);
    EXPECT_EQ(known.status, 500);
    EXPECT_TRUE(read.version.empty());
    ASSERT_FALSE(command.has_value());
    EXPECT_EQ(command.error().message, c.error);
    EXPECT_EQ(read_bytes(outside), "{\"secret\":1}");
  }
}

TEST_F(DataFileRequestTest, NamesAreCheckedBeforeTheFileSystemIsLookedAt) {
  // A file the names below would reach, were they taken as paths.
  fs::create_directories(data_dir());
  std::ofstream(data_home_ / "x", std::ios::binary) << "{}";
  // Decoded, ..%2Fx is ../x, which from the data directory leads to the file x just written.
  for (const std::string_view encoded : {"%2Fetc%2Fpasswd", "..%2F..%2Fx", "..%2Fx", "..", "%FF"}) {
    for (const std::string_view method : {"GET", "PUT", "PATCH"}) {
      SCOPED_TRACE(std::string(method) + " " + std::string(encoded));
      // The edits are made for a text of 2 bytes, the size of x, so a PATCH that followed the name
      // would find a matching size there.
      const auto answer = answer_data_file_request(
          data_dir(), {method, std::string(kDataFilePathPrefix) + std::string(encoded), "{}",
                       "1-2-3-4.5-00", kPage, "2 0:0:2"});
      EXPECT_EQ(answer.status, 400);
      EXPECT_TRUE(answer.body.starts_with("path: not a plain file name")) << answer.body;
      EXPECT_TRUE(answer.version.empty());
    }
  }
  EXPECT_EQ(read_bytes(data_home_ / "x"), "{}");
}

TEST_F(DataFileRequestTest, AnEditsHeaderOverTheLimitIsRefusedBeforeItIsRead) {
  ::testing::internal::CaptureStderr();
  const auto held = put("/data-files/app_data.json", kDocument);
  std::string edits = next_card_edits();
  // The edits take 9 bytes; spaces bring the header to one byte over the limit. The edits
  // themselves stay correct, so the length is what refuses them.
  edits.append(kMaxDataFileEditsBytes + 1 - edits.size(), ' ');
  const auto answer = patch(edits, "1", held.version);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body, "edits: the header is larger than the limit of 64 KiB");
  EXPECT_EQ(read_bytes(file()), kDocument);
}

TEST_F(DataFileRequestTest, ADataDocumentIsOnlyEverWrittenAsJson) {
  ::testing::internal::CaptureStderr();
  const auto held = put("/data-files/app_data.json", kDocument);
  ASSERT_EQ(held.status, 200);
  // Among these are near misses that lenient parsers accept: text after the value, a byte order
  // mark, single quotes, a trailing comma, NaN and a leading zero.
  for (const std::string_view text :
       {"", " ", "{", "{\"a\":1}x", "\xEF\xBB\xBF{}", "{'a':1}", "[1,]", "NaN", "{\"a\":01}"}) {
    SCOPED_TRACE(text);
    for (const std::string_view name : {"app_data.json", "user_custom.json"}) {
      const auto answer = put(std::string(kDataFilePathPrefix) + std::string(name), text);
      EXPECT_EQ(answer.status, 400);
      EXPECT_EQ(answer.body, "contents: not JSON text");
    }
  }
  // Edits that each fit the text but leave no JSON behind: the page then sends the file whole.
  const auto broken = patch(std::to_string(kDocument.size()) + " 1:0:1", ",", held.version);
  EXPECT_EQ(broken.status, 400);
  EXPECT_EQ(broken.body, "contents: not JSON text");
  EXPECT_EQ(read_bytes(file()), kDocument);
  EXPECT_FALSE(fs::exists(data_dir() / "user_custom.json"));

  // A copy of an unreadable document, kept aside under its own name, keeps its bytes.
  const auto kept = put("/data-files/app_data.corrupt-1.json", "{\"a\":1");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(kept.status, 200) << kept.body;
}

// A file system whose times have whole seconds only (ext4 with 128-byte inodes) on a loop
// device, as the data directory; skipped where this process may not make and mount one.
class OneSecondTimes : public DataFileRequestTest {
 protected:
  void SetUp() override {
    fs::create_directories(data_dir());
    const std::string image = (data_home_ / "disk.img").string();
    // The && chain stops at the first step that fails, and the skip then keeps the test body from
    // running. The image lies beside the mount point.
    const std::string commands = "truncate -s 8M '" + image + "' && mkfs.ext4 -q -I 128 '" + image +
                                 "' 2>/dev/null && mount -o loop '" + image + "' '" +
                                 data_dir().string() + "' 2>/dev/null";
    if (std::system(commands.c_str()) != 0) GTEST_SKIP() << "cannot mount a loop device here";
    mounted_ = true;
  }
  // Runs after a skipped SetUp too, hence the check. It has to unmount before the base destructor
  // removes the data home, since a mount point cannot be deleted.
  void TearDown() override {
    if (mounted_) std::system(("umount '" + data_dir().string() + "'").c_str());
  }

  bool mounted_ = false;
};

TEST_F(OneSecondTimes, AnOutsideRewriteInTheSameSecondIsNotTakenForThePagesOwnWrite) {
  ::testing::internal::CaptureStderr();
  // The second may turn over between the two status calls; another round then starts with an
  // unconditional write that puts kDocument back.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const auto held = put("/data-files/app_data.json", kDocument);
    ASSERT_EQ(held.status, 200) << held.body;
    const struct stat before = status_of(file());
    // With ios::in the stream opens the existing file without truncating it, so the same inode
    // gets the new bytes.
    std::ofstream(file(), std::ios::binary | std::ios::in) << kReordered;
    const struct stat after = status_of(file());
    // Crossed into the next second: the times tell, which is not the case looked for.
    if (after.st_mtim.tv_sec != before.st_mtim.tv_sec) continue;
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);

    EXPECT_EQ(patch(next_card_edits(), "1", held.version).status, kDataFileChanged);
    EXPECT_EQ(put("/data-files/app_data.json", "{}", held.version).status, kDataFileChanged);
    EXPECT_EQ(read_bytes(file()), kReordered);
    ::testing::internal::GetCapturedStderr();
    return;
  }
  ::testing::internal::GetCapturedStderr();
  FAIL() << "every rewrite crossed into the next second";
}

}  // namespace
}  // namespace verbolt
