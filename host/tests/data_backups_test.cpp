/*
 * Checks the dated copies of the two data files, both by calling the backup functions with a fixed
 * time and through write_data_file, which makes the day's copy before it replaces a file. The
 * daily copy is lenient: it leaves out what it cannot copy, and its failure does not stop a save.
 * The copy before a reset or import is strict and fails as a whole. Each test works in a temporary
 * directory of its own, and one fixture mounts a small file system to run short of space.
 */
#include "verbolt/data_backups.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "scoped_environment.hpp"
#include "verbolt/data_files.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using std::chrono::days;
using std::chrono::sys_days;
using namespace std::chrono_literals;

constexpr std::string_view kIdentifier = "com.verbolt.desktop";
// 2026-12-15 14:30:05 UTC
const std::chrono::system_clock::time_point kNow =
    sys_days(std::chrono::year(2026) / 12 / 15) + 14h + 30min + 5s;

// A missing file reads as an empty string, so comparing with text that is not empty also proves
// that the file exists.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the folders above the file as needed and replaces earlier contents. The stream is a
// temporary, so the file is closed and its bytes are written out before the next statement.
void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class DataBackupsTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests apart when they run side by side. Clearing the
  // directory first removes what an aborted run with the same id may have left.
  DataBackupsTest()
      : data_home_(fs::temp_directory_path() /
                   ("verbolt-backups-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(data_home_);
  }
  ~DataBackupsTest() override { fs::remove_all(data_home_); }

  // One level below data_home_, which leaves room beside it for files that lie outside the data
  // directory.
  fs::path data_dir() const { return data_home_ / kIdentifier; }
  fs::path backups() const { return data_dir() / kBackupFolder; }

  // Gives an empty list when the backup folder is missing, because the error code keeps the
  // iterator from throwing. Names starting with a dot are listed too, and sorting is needed since
  // a directory has no fixed order.
  std::vector<std::string> folders() const {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(backups(), error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      names.push_back(it->path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  }

  fs::path data_home_;
};

TEST(BackupNames, UtcDatesAndReasons) {
  EXPECT_EQ(utc_date(kNow), "2026-12-15");
  // One second before the new year begins in UTC still belongs to the old year.
  EXPECT_EQ(utc_date(sys_days(std::chrono::year(2027) / 1 / 1) - 1s), "2026-12-31");
  EXPECT_EQ(utc_date(sys_days(std::chrono::year(1970) / 1 / 1)), "1970-01-01");
  EXPECT_EQ(backup_reason("reset").value(), BackupReason::reset);
  EXPECT_EQ(backup_reason("import").value(), BackupReason::import);
  // A reason must match exactly. Another case, a trailing space or a path is refused, which
  // matters because the reason becomes part of a folder name.
  for (const std::string_view bad : {"", "Reset", "reset ", "../x", "daily"}) {
    EXPECT_FALSE(backup_reason(bad).has_value()) << bad;
  }
  EXPECT_TRUE(is_backed_up_file("app_data.json"));
  EXPECT_TRUE(is_backed_up_file("user_custom.json"));
  EXPECT_FALSE(is_backed_up_file("other.json"));
}

TEST_F(DataBackupsTest, TheDaysCopyHoldsBothFilesAsTheyWereAndIsMadeOncePerDay) {
  // Nothing to copy yet: no folder at all.
  EXPECT_FALSE(make_daily_backup(data_dir(), kNow).value().made);
  EXPECT_FALSE(fs::exists(backups()));

  write_bytes(data_dir() / "app_data.json", "{\"a\":1}");
  // The two escaped bytes are one UTF-8 letter, so the comparison below also shows that the copy
  // is made byte for byte.
  write_bytes(data_dir() / "user_custom.json", "[\"Ol\xC3\xA1\"]");
  EXPECT_TRUE(make_daily_backup(data_dir(), kNow).value().made);
  EXPECT_EQ(folders(), std::vector<std::string>{"2026-12-15"});
  EXPECT_EQ(read_bytes(backups() / "2026-12-15" / "app_data.json"), "{\"a\":1}");
  EXPECT_EQ(read_bytes(backups() / "2026-12-15" / "user_custom.json"), "[\"Ol\xC3\xA1\"]");

  // Later the same day: the morning's copy stays as it was.
  write_bytes(data_dir() / "app_data.json", "{\"a\":2}");
  // Nine hours after 14:30:05 is 23:30:05, still the same UTC day, so no second copy is made.
  EXPECT_FALSE(make_daily_backup(data_dir(), kNow + 9h).value().made);
  EXPECT_EQ(read_bytes(backups() / "2026-12-15" / "app_data.json"), "{\"a\":1}");

  // The next day (UTC) makes its own.
  EXPECT_TRUE(make_daily_backup(data_dir(), kNow + 10h).value().made);
  // Ten hours after kNow is 00:30:05 on the 16th. The new copy holds the file as it is then, and
  // the older folder stays beside it.
  EXPECT_EQ(folders(), (std::vector<std::string>{"2026-12-15", "2026-12-16"}));
  EXPECT_EQ(read_bytes(backups() / "2026-12-16" / "app_data.json"), "{\"a\":2}");
}

TEST_F(DataBackupsTest, APrivateFileStaysPrivateInItsCopy) {
  constexpr auto kPrivate = fs::perms::owner_read | fs::perms::owner_write;
  write_bytes(data_dir() / "app_data.json", "{}");
  // Set after the file is written, since a new file gets its permissions from the process's umask.
  fs::permissions(data_dir() / "app_data.json", kPrivate);
  ASSERT_TRUE(make_daily_backup(data_dir(), kNow).value().made);
  EXPECT_EQ(fs::status(backups() / "2026-12-15" / "app_data.json").permissions(), kPrivate);
}

TEST_F(DataBackupsTest, OnlyTheLastSevenDaysAreKept) {
  write_bytes(data_dir() / "app_data.json", "{}");
  // Seven days counting the 15th reach back to the 9th. Copies made before a reset or import age
  // by the date at the start of their name. A name that does not fit the pattern exactly is kept,
  // like "2026-1-01" with its one-digit month.
  const std::vector<std::pair<std::string, bool>> cases{
      // folder, kept after a copy on 2026-12-15
      {"2026-12-09", true},  // the seventh day back counting today
      {"2026-12-08", false},
      {"2025-12-15", false},
      {"2026-12-10-before-reset-101010", true},
      {"2026-12-01-before-import-000000", false},
      {"notes", true},  // not one of ours
      {"2026-1-01", true},
      {".2026-12-15.partial", false},  // a copy cut short
  };
  for (const auto& [name, kept] : cases) write_bytes(backups() / name / "app_data.json", "old");
  // Old folders are removed as part of making the daily copy, with no separate call.
  ASSERT_TRUE(make_daily_backup(data_dir(), kNow).has_value());
  for (const auto& [name, kept] : cases) EXPECT_EQ(fs::exists(backups() / name), kept) << name;
  EXPECT_TRUE(fs::exists(backups() / "2026-12-15" / "app_data.json"));
}

TEST_F(DataBackupsTest, ACopyBeforeAResetOrImportIsMadeEachTime) {
  write_bytes(data_dir() / "app_data.json", "{\"before\":true}");
  const auto first = make_backup_before(data_dir(), BackupReason::reset, kNow);
  // Same reason and same second as the first, so the name is already taken and a number is added.
  // The first copy is not overwritten.
  const auto second = make_backup_before(data_dir(), BackupReason::reset, kNow);
  // One second later the time in the name is 143006, and with another reason no number is needed.
  const auto third = make_backup_before(data_dir(), BackupReason::import, kNow + 1s);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(*first, "2026-12-15-before-reset-143005");
  EXPECT_EQ(*second, "2026-12-15-before-reset-143005-2");
  EXPECT_EQ(*third, "2026-12-15-before-import-143006");
  EXPECT_EQ(read_bytes(backups() / *first / "app_data.json"), "{\"before\":true}");
  // Only the files that exist are copied.
  EXPECT_FALSE(fs::exists(backups() / *first / "user_custom.json"));
}

TEST_F(DataBackupsTest, TheFirstSaveOfADayCopiesTheFilesBeforeReplacingThem) {
  // This test goes through the real save, which uses the system clock, so the folder is compared
  // with today's date and not with kNow.
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", "{\"day\":1}").has_value());
  ASSERT_TRUE(write_data_file(data_dir(), "user_custom.json", "[]").has_value());
  // The first save found nothing to copy; the second copied what the first left.
  const std::string today = utc_date(std::chrono::system_clock::now());
  EXPECT_EQ(folders(), std::vector<std::string>{today});
  EXPECT_EQ(read_bytes(backups() / today / "app_data.json"), "{\"day\":1}");
  // The copy is made before the save writes, and at that moment user_custom.json did not exist
  // yet.
  EXPECT_FALSE(fs::exists(backups() / today / "user_custom.json"));
  // Other files are written without a copy of their own.
  ASSERT_TRUE(write_data_file(data_dir(), "notes.txt", "x").has_value());
  EXPECT_FALSE(fs::exists(backups() / today / "notes.txt"));
}

TEST_F(DataBackupsTest, AFailedCopyDoesNotStopTheSave) {
  write_bytes(data_dir() / "app_data.json", "{\"old\":1}");
  // A plain file where the folder should be: no copy can be made.
  write_bytes(backups(), "in the way");
  ::testing::internal::CaptureStderr();
  // The save has to succeed and replace the old contents. The failed copy shows up only as a line
  // on stderr.
  const auto written = write_data_file(data_dir(), "app_data.json", "{\"new\":1}");
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(written.has_value()) << written.error().message;
  EXPECT_EQ(read_bytes(data_dir() / "app_data.json"), "{\"new\":1}");
  EXPECT_NE(stderr_text.find("[write_data_file] backup: "), std::string::npos) << stderr_text;
}

TEST_F(DataBackupsTest, AFileThatCannotBeCopiedIsLeftOutAndTheOtherStillCopied) {
  // A real file, so the link to it in the cases below is refused for being a link and not because
  // its target is missing.
  const fs::path outside = data_home_ / "outside.json";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool copied;  // as it is
  };
  // Contents are not judged: broken JSON is copied as it is. What counts is that the entry is a
  // regular file of reasonable size. A pipe has to be recognised before it is opened for reading,
  // as opening one without a writer would block.
  const Case cases[] = {
      {"not JSON", [](const fs::path& path) { write_bytes(path, "[\"Ol\xC3\xA1\",\"Bom dia\""); },
       true},
      {"a directory", [](const fs::path& path) { fs::create_directories(path); }, false},
      {"a named pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       false},
      {"a link to a file outside", [&](const fs::path& path) { fs::create_symlink(outside, path); },
       false},
      {"a sparse file of 1 GiB",
       [](const fs::path& path) {
         // Starts as a small valid document and is then stretched to 2^30 bytes. The added part is
         // a hole, so the test itself takes hardly any disk space.
         write_bytes(path, "[]");
         fs::resize_file(path, std::uintmax_t{1} << 30);
       },
       false},
  };
  // Each file takes a turn at being the broken one, so the result cannot depend on which of the
  // two is copied first.
  for (const auto& [broken, kept] : {std::pair{"user_custom.json", "app_data.json"},
                                     std::pair{"app_data.json", "user_custom.json"}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(broken) + " is " + c.what);
      // Clears pipes, links and folders from the case before. The outside file lies in the same
      // directory and so is written anew each time.
      fs::remove_all(data_home_);
      write_bytes(outside, "{\"not the learner's\":1}");
      write_bytes(data_dir() / kept, "{\"kept\":1}");
      c.make(data_dir() / broken);
      const auto backup = make_daily_backup(data_dir(), kNow);
      ASSERT_TRUE(backup.has_value()) << backup.error();
      // The copy counts as made even when one of the files was left out.
      EXPECT_TRUE(backup->made);
      const fs::path folder = backups() / "2026-12-15";
      EXPECT_EQ(read_bytes(folder / kept), "{\"kept\":1}");
      EXPECT_EQ(fs::exists(folder / broken), c.copied);
      if (c.copied) {
        EXPECT_EQ(read_bytes(folder / broken), read_bytes(data_dir() / broken));
        EXPECT_TRUE(backup->left_out.empty());
      } else {
        // One message for the one broken file, naming it, and none for the file that was copied.
        ASSERT_EQ(backup->left_out.size(), 1u);
        EXPECT_TRUE(
            backup->left_out[0].starts_with("backup: " + std::string(broken) + " left out: "))
            << backup->left_out[0];
      }
    }
  }
}

TEST_F(DataBackupsTest, ACopyBeforeAResetRefusesWhatItCannotCopyWhole) {
  write_bytes(data_dir() / "app_data.json", "{}");
  // The target of this link does not exist, yet the error speaks of the link's kind and not of a
  // missing file.
  fs::create_symlink(data_home_ / "elsewhere.json", data_dir() / "user_custom.json");
  const auto before = make_backup_before(data_dir(), BackupReason::reset, kNow);
  ASSERT_FALSE(before.has_value());
  EXPECT_EQ(before.error(), "backup: user_custom.json left out: not a regular file");
  // app_data.json could have been copied, but a copy that is not whole must leave no folder
  // behind, not even a partial one with a leading dot.
  EXPECT_TRUE(folders().empty());
}

// A small file system of its own, filled up; skipped where this process may not mount one.
class NearlyFullDisk : public DataBackupsTest {
 protected:
  void SetUp() override {
    // The mount point must exist before the mount.
    fs::create_directories(data_dir());
    if (::mount("tmpfs", data_dir().c_str(), "tmpfs", 0, "size=4m") != 0) {
      // Mounting needs privileges that an ordinary user lacks, so the tests are skipped there and
      // not failed.
      GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    // TearDown runs before the base class destructor, which removes the directory and could not
    // remove a mount point still in use. It also runs after a skip, hence the flag. MNT_DETACH
    // lets the unmount go through even if something still holds the file system.
    if (mounted_) ::umount2(data_dir().c_str(), MNT_DETACH);
  }
  // Leaves about `free_bytes` free.
  void fill_to(std::uintmax_t free_bytes) {
    const std::uintmax_t available = fs::space(data_dir()).available;
    // The sizes are unsigned, so with less available than asked for the subtraction below would
    // wrap around to a huge length.
    ASSERT_GT(available, free_bytes);
    write_bytes(data_dir() / "filler", std::string(available - free_bytes, 'f'));
  }

  bool mounted_ = false;
};

TEST_F(NearlyFullDisk, TheDaysCopyNeverTakesTheRoomTheSaveNeeds) {
  // Both documents are a little over 600 KiB and differ in their letter, so the contents tell
  // which one a file holds.
  const std::string old_document = "{\"a\":\"" + std::string(std::size_t{600} * 1024, 'o') + "\"}";
  const std::string new_document = "{\"a\":\"" + std::string(std::size_t{600} * 1024, 'n') + "\"}";
  write_bytes(data_dir() / "app_data.json", old_document);
  // Room for the save, not for the save and a copy of the old file besides.
  fill_to(std::uintmax_t{900} * 1024);
  ::testing::internal::CaptureStderr();
  // With 900 KiB free the save's 600 KiB fit, but a copy of the old file besides would need about
  // 1200 KiB. The copy is the one to give way.
  const auto written = write_data_file(data_dir(), "app_data.json", new_document);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(written.has_value()) << written.error().message;
  EXPECT_EQ(read_bytes(data_dir() / "app_data.json"), new_document);
  EXPECT_NE(stderr_text.find("[write_data_file] backup: not enough free space"), std::string::npos)
      << stderr_text;
  EXPECT_TRUE(folders().empty());

  // With room for the copy and another save after it, the day's copy is made.
  fs::remove(data_dir() / "filler");
  ::testing::internal::CaptureStderr();
  // The copy skipped above does not count as the day's copy, so this save makes it. It holds
  // new_document, which was on disk just before old_document was written back.
  ASSERT_TRUE(write_data_file(data_dir(), "app_data.json", old_document).has_value());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_bytes(backups() / utc_date(std::chrono::system_clock::now()) / "app_data.json"),
            new_document);
}

}  // namespace
}  // namespace verbolt
