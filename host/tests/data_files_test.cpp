/*
 * Exercises the reading and writing of data files on a real directory: exact contents, error
 * texts, file modes, and what stays on disk when a write fails. Writes go through a temporary file
 * beside the target that is then renamed over it, so several tests look at directory listings, at
 * the names such files get and at which of them a later write clears away. The rest covers how the
 * data directory is found from the environment and how a path is quoted for the log line that
 * read_data_file and write_data_file print to stderr.
 */
#include "verbolt/data_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include "scoped_environment.hpp"
#include "verbolt/data_backups.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

constexpr std::string_view kIdentifier = "com.verbolt.desktop";

// Caps the size of any file the process writes, as a full disk would; a write past the cap
// fails with EFBIG instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit drops: by default SIGXFSZ ends the process, and then the write
    // would not return an error.
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Lowers the soft limit and leaves the hard one, so that the destructor can raise it again
    // without privileges. The limit holds for the whole process, including the file GoogleTest
    // captures stderr in, so the scope should stay short.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  // Lifts the limit first, while the signal is still ignored.
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_handler_);
  }

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

// The files beside the data files, leaving out the folder of backup copies (its own tests are
// in data_backups_test.cpp).
std::vector<std::string> file_names_in(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename() == kBackupFolder) continue;
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The data home is unique to process and test, cleared beforehand and not created, so that the
// first write has to make the whole path and a refused call can be seen to leave nothing.
class DataFilesTest : public ::testing::Test {
 protected:
  DataFilesTest()
      : data_home_(fs::temp_directory_path() /
                   ("verbolt-data-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(data_home_);
  }
  ~DataFilesTest() override { fs::remove_all(data_home_); }

  fs::path data_dir() const { return data_home_ / kIdentifier; }

  fs::path data_home_;
};

TEST_F(DataFilesTest, FirstReadFailsWithNotFoundAndCreatesNothing) {
  ::testing::internal::CaptureStderr();
  const auto read = read_data_file(data_dir(), "app_data.json");
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();

  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message, "read: No such file or directory (os error 2)");
  EXPECT_EQ(stderr_text,
            "[read_data_file] path: \"" + (data_dir() / "app_data.json").string() + "\"\n");
  EXPECT_FALSE(fs::exists(data_home_));
}

TEST_F(DataFilesTest, FirstWriteCreatesTheDirectoryAndTheFile) {
  ::testing::internal::CaptureStderr();
  const auto written = write_data_file(data_dir(), "app_data.json", "{\"word_progress\":{}}");
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(written.has_value()) << written.error().message;
  EXPECT_EQ(stderr_text,
            "[write_data_file] path: \"" + (data_dir() / "app_data.json").string() + "\"\n");
  EXPECT_EQ(read_bytes(data_dir() / "app_data.json"), "{\"word_progress\":{}}");
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").value(), "{\"word_progress\":{}}");
  // Only the data file remains: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 1);
}

TEST_F(DataFilesTest, ContentsReadBackExactly) {
  // Each pair is written second member first, so the first member is what must remain: 24 bytes
  // give way to 15, one byte to none, and none to accented text. The split literal keeps the "ca"
  // of "car" from being read as further digits of the \xBA escape.
  const std::vector<std::pair<std::string, std::string>> writes{
      {"long then short", "a much longer first text"},
      {"", "x"},  // then empty
      {"Ol\xC3\xA1, p\xC3\xA3o e a\xC3\xA7\xC3\xBA"
       "car",
       ""},  // then non-ASCII
  };
  for (const auto& [first, second] : writes) {
    ASSERT_TRUE(write_data_file(data_dir(), "user_custom.json", second).has_value());
    ASSERT_TRUE(write_data_file(data_dir(), "user_custom.json", first).has_value());
    EXPECT_EQ(read_data_file(data_dir(), "user_custom.json").value(), first);
    EXPECT_EQ(read_bytes(data_dir() / "user_custom.json"), first);
  }
}

TEST_F(DataFilesTest, NewFilesFollowTheUmaskAndExistingFilesKeepTheirMode) {
  ASSERT_TRUE(write_data_file(data_dir(), "a.json", "1").has_value());
  // The umask call tells the old mask by setting a new one, so it is set to 0 and put straight
  // back. With a mask of 022 a new file gets 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(data_dir() / "a.json").permissions(), static_cast<fs::perms>(0666 & ~mask));

  fs::permissions(data_dir() / "a.json", static_cast<fs::perms>(0600));
  // The write puts a new file in place of the old one, so the mode has to be carried over; by a
  // umask of 022 alone it would come out as 0644 again.
  ASSERT_TRUE(write_data_file(data_dir(), "a.json", "2").has_value());
  EXPECT_EQ(fs::status(data_dir() / "a.json").permissions(), static_cast<fs::perms>(0600));
}

TEST_F(DataFilesTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::string old_contents = "{\"word_progress\":{\"Obrigado\":{\"lvl\":3}}}";
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", old_contents).has_value());
  ::testing::internal::CaptureStderr();
  {
    // The 64 bytes pass the limit of 8, so the write breaks off in the temporary file. The old
    // contents are longer than 8 bytes too, which is why they are written before the limit
    // applies.
    const ScopedFileSizeLimit disk_full(8);
    EXPECT_EQ(write_data_file(data_dir(), "app_data.json", std::string(64, 'x')).error().message,
              "write: File too large (os error 27)");
  }
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_bytes(data_dir() / "app_data.json"), old_contents);
  EXPECT_EQ(file_names_in(data_dir()), std::vector<std::string>{"app_data.json"});

  // The same when the rename is what fails: a directory stands where the file should go.
  fs::create_directories(data_dir() / "folder.json");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(write_data_file(data_dir(), "folder.json", "x").has_value());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(file_names_in(data_dir()), (std::vector<std::string>{"app_data.json", "folder.json"}));
  EXPECT_TRUE(fs::is_empty(data_dir() / "folder.json"));
}

TEST_F(DataFilesTest, RefusesNamesThatAreNotPlainWithoutTouchingTheFileSystem) {
  for (const std::string& name :
       {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
        std::string("/etc/passwd"), std::string("../app_data.json"), std::string("a\0b", 3)}) {
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStderr();
    const auto read = read_data_file(data_dir(), name);
    const auto written = write_data_file(data_dir(), name, "x");
    // Refused names are not even logged, unlike reads and writes that fail later on.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(read.has_value());
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(read.error().kind, ErrorKind::invalid_name);
    EXPECT_TRUE(read.error().message.starts_with("path: not a plain file name"))
        << read.error().message;
    EXPECT_EQ(read.error().message, written.error().message);
  }
  EXPECT_FALSE(fs::exists(data_home_));
}

TEST_F(DataFilesTest, InvalidUtf8IsAReadError) {
  // write_data_file takes the bytes as they are; the UTF-8 rule applies when they are read.
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", "\xFF\xFE").has_value());
  EXPECT_EQ(read_data_file(data_dir(), "app_data.json").error().message,
            "read: stream did not contain valid UTF-8");
}

TEST_F(DataFilesTest, ReportsOsErrorsWithTheirPrefixAndStillPrintsThePath) {
  fs::create_directories(data_dir() / "folder.json");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(read_data_file(data_dir(), "folder.json").error().message,
            "read: Is a directory (os error 21)");
  EXPECT_EQ(write_data_file(data_dir(), "folder.json", "x").error().message,
            "write: Is a directory (os error 21)");
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(stderr_text.find("[read_data_file] path: "), std::string::npos);
  EXPECT_NE(stderr_text.find("[write_data_file] path: "), std::string::npos);

  // A file where the data home should be: the directory cannot be created.
  fs::remove_all(data_home_);
  // A regular file now has the name that data_dir() needs as a directory, so creating the
  // directories fails with ENOTDIR.
  std::ofstream(data_home_.string()) << "in the way";
  EXPECT_EQ(write_data_file(data_dir(), "app_data.json", "x").error().message,
            "create dir: Not a directory (os error 20)");
  fs::remove(data_home_);
}

TEST_F(DataFilesTest, NamesUpTo255BytesAreWrittenAndReadBack) {
  // 255 bytes in all, with two-byte characters across the place where a temporary name is cut.
  std::string name;
  while (name.size() < 250) name += "\xC3\xA7";  // ç
  name += ".json";
  ASSERT_EQ(name.size(), 255u);
  ::testing::internal::CaptureStderr();
  // A temporary name adds 18 bytes: two dots, 12 digits and .tmp. 237 + 18 is 255, so 238 is the
  // shortest name that has to be cut.
  for (const std::string& filename : {name, std::string(255, 'n'), std::string(238, 'm')}) {
    SCOPED_TRACE(filename.size());
    ASSERT_TRUE(write_data_file(data_dir(), filename, "long").has_value());
    EXPECT_EQ(read_data_file(data_dir(), filename).value(), "long");
  }
  EXPECT_EQ(write_data_file(data_dir(), std::string(256, 'n'), "x").error().message,
            "write: File name too long (os error 36)");
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(file_names_in(data_dir()).size(), 3u);  // no temporary file left behind
}

TEST(TemporaryFileName, StaysWithinNameMaxAndIsRecognised) {
  EXPECT_EQ(temporary_file_name("app_data.json", 0xABCDEF012345),
            ".app_data.json.abcdef012345.tmp");
  // The number is written as 12 lower-case hex digits, so its low 48 bits count and the leading
  // FFFF is dropped.
  EXPECT_EQ(temporary_file_name("a", 0xFFFF000000000001), ".a.000000000001.tmp");

  std::string accented;
  while (accented.size() < 255) accented += "\xC3\xA7";
  // The loop ends at 256 bytes, so this leaves 127 whole characters and half of one. The 237 bytes
  // of room also end inside a character, so a cut has to go back to 236.
  accented.resize(255);
  for (const std::string& filename : {std::string(255, 'n'), std::string(237, 'n'), accented}) {
    const std::string temporary = temporary_file_name(filename, 42);
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_TRUE(temporary.starts_with("." + filename.substr(0, 200)));
    EXPECT_TRUE(is_temporary_file_name(temporary)) << temporary;
  }
  EXPECT_EQ(temporary_file_name(std::string(237, 'n'), 1).size(), 255u);
  // Cut at a character boundary: no half of a two-byte character stays.
  EXPECT_TRUE(is_valid_utf8(temporary_file_name(accented, 1)));

  // Near misses, in order: a plain name, no digits, no name between the dots, capital digits, 11
  // digits, text after the ending, no leading dot. Accepting one would let the clean-up delete a
  // file that is not a temporary one.
  for (const std::string_view other :
       {"app_data.json", ".app_data.json.tmp", "..abcdef012345.tmp", ".a.ABCDEF012345.tmp",
        ".a.abcdef01234.tmp", ".a.abcdef012345.tmp.json", "a.abcdef012345.tmp"}) {
    EXPECT_FALSE(is_temporary_file_name(other)) << other;
  }
}

// Sets a file's modification time to `age` ago.
void age_file(const fs::path& path, std::chrono::seconds age) {
  const auto then = std::chrono::system_clock::now() - age;
  const auto since_epoch = then.time_since_epoch();
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec =
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // Cutting to whole seconds moves the time back by less than a second, so the file is at least as
  // old as asked.
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(DataFilesTest, AWriteRemovesTemporaryFilesAbandonedByAnEarlierWrite) {
  fs::create_directories(data_dir());
  const std::string abandoned = temporary_file_name("app_data.json", 1);
  // Made for another file than the one written below: the clean-up covers the directory, not just
  // the name at hand.
  const std::string abandoned_long = temporary_file_name(std::string(250, 'n'), 2);
  const std::string fresh = temporary_file_name("app_data.json", 3);
  const std::string in_use = temporary_file_name("user_custom.json", 4);
  const std::vector<std::string> not_ours{".notes.tmp", ".a.ABCDEF012345.tmp", "app_data.json.bak"};
  for (const std::string& name : {abandoned, abandoned_long, fresh, in_use}) {
    std::ofstream(data_dir() / name) << "half a docu";
  }
  for (const std::string& name : not_ours) std::ofstream(data_dir() / name) << "x";
  for (const std::string& name : {abandoned, abandoned_long, in_use, not_ours[0], not_ours[1]}) {
    age_file(data_dir() / name, std::chrono::minutes(5));
  }
  // A write still running in another process holds its temporary file locked.
  const int holder = ::open((data_dir() / in_use).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", "{}").has_value());
  ::testing::internal::GetCapturedStderr();
  ::close(holder);

  std::vector<std::string> expected{"app_data.json", fresh, in_use};
  expected.insert(expected.end(), not_ours.begin(), not_ours.end());
  std::ranges::sort(expected);
  EXPECT_EQ(file_names_in(data_dir()), expected);
}

TEST_F(DataFilesTest, RemovesOnlyAbandonedTemporaryFilesOfTheGivenAge) {
  fs::create_directories(data_dir());
  const std::string old_one = temporary_file_name("a.json", 1);
  const std::string young_one = temporary_file_name("b.json", 2);
  std::ofstream(data_dir() / old_one) << "x";
  std::ofstream(data_dir() / young_one) << "x";
  // 30 and 5 seconds lie well to either side of the limit of 20, so a slow run does not change the
  // result.
  age_file(data_dir() / old_one, std::chrono::seconds(30));
  age_file(data_dir() / young_one, std::chrono::seconds(5));

  EXPECT_EQ(remove_stale_temporary_files(data_dir(), std::chrono::seconds(20)), 1u);
  EXPECT_EQ(file_names_in(data_dir()), std::vector<std::string>{young_one});
  EXPECT_EQ(remove_stale_temporary_files(data_home_ / "missing", std::chrono::seconds(0)), 0u);
}

TEST(DataDirectory, FollowsXdgDataHomeThenHome) {
  {
    ScopedEnvironment xdg("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(application_data_dir(kIdentifier).value(), "/data/home/com.verbolt.desktop");
  }
  ScopedEnvironment home("HOME", "/home/learner");
  {
    // XDG_DATA_HOME has to be absolute; a relative value is passed over and HOME decides.
    ScopedEnvironment xdg("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(application_data_dir(kIdentifier).value(),
              "/home/learner/.local/share/com.verbolt.desktop");
  }
  ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(application_data_dir(kIdentifier).value(),
            "/home/learner/.local/share/com.verbolt.desktop");
}

TEST(DataDirectory, UnknownWithoutXdgDataHomeAndHome) {
  ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
  ScopedEnvironment home("HOME", nullptr);
  const DataDirectory none = application_data_dir(kIdentifier);
  EXPECT_EQ(none.error(), "unknown path");
  ::testing::internal::CaptureStderr();
  // The error of the directory lookup is passed on behind the prefix "path: ", and nothing is
  // logged, as there is no path to show.
  EXPECT_EQ(read_data_file(none, "app_data.json").error().message, "path: unknown path");
  EXPECT_EQ(write_data_file(none, "app_data.json", "x").error().message, "path: unknown path");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(QuotedPath, EscapesQuotesBackslashesAndControlCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/home/ana/app_data.json", "\"/home/ana/app_data.json\""},
      {"/a \"b\"\\c", "\"/a \\\"b\\\"\\\\c\""},
      {"/tab\there\nline\rx", "\"/tab\\there\\nline\\rx\""},
      {std::string("/nul\0x", 6), "\"/nul\\0x\""},
      {"/bell\x07\x7F", "\"/bell\\u{7}\\u{7f}\""},
      {"/Jo\xC3\xA3o/\xC3\xA1gua", "\"/Jo\xC3\xA3o/\xC3\xA1gua\""},
      {"/bad\xFFz", "\"/bad\\xFFz\""},
  };
  for (const auto& [path, quoted] : cases) EXPECT_EQ(quoted_path(path), quoted);
}

}  // namespace
}  // namespace verbolt
