#include "verbolt/update_install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update_fixtures.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;

class UpdateInstallTest : public ::testing::Test {
 protected:
  fs::path package(const std::vector<TarEntry>& entries, bool gzip = true) {
    const fs::path file = directory_.path() / ("package-" + std::to_string(++count_) + ".tar.gz");
    testing::write_file(file, testing::make_tar(entries, gzip));
    return file;
  }

  // The installed program: a directory of its own holding "verbolt" (mode 0750).
  fs::path installed_program(const std::string& contents = "old program") {
    const fs::path bin = directory_.path() / "app";
    fs::create_directories(bin);
    const fs::path executable = bin / "verbolt";
    testing::write_file(executable, contents);
    ::chmod(executable.c_str(), 0750);
    return executable;
  }

  std::vector<std::string> names_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(directory)) {
      names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDirectory directory_;
  int count_ = 0;
};

TEST_F(UpdateInstallTest, UnpacksRegularFilesAndDirectories) {
  const fs::path out = directory_.path() / "out";
  fs::create_directories(out);
  const auto extracted = extract_update_package(
      package({{"./", TarEntry::Kind::directory},
               {"verbolt-1.0.7/", TarEntry::Kind::directory},
               {"verbolt-1.0.7/verbolt", TarEntry::Kind::file, "new program", 04755},
               {"verbolt-1.0.7/share/README", TarEntry::Kind::file, "read me", 0666}}),
      out);
  ASSERT_TRUE(extracted.has_value()) << extracted.error();
  EXPECT_EQ(testing::read_file(out / "verbolt-1.0.7/verbolt"), "new program");
  EXPECT_EQ(testing::read_file(out / "verbolt-1.0.7/share/README"), "read me");
  struct stat info {};
  ASSERT_EQ(::stat((out / "verbolt-1.0.7/verbolt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07000, 0u);  // no set-id bits from a download
  ASSERT_EQ(::stat((out / "verbolt-1.0.7/share/README").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0022, 0u);  // nobody else may write
  EXPECT_EQ(find_package_executable(out).value(), out / "verbolt-1.0.7/verbolt");
}

TEST_F(UpdateInstallTest, RefusesEntriesThatClimbOutOrLink) {
  struct Case {
    TarEntry entry;
    std::string error;
  };
  const std::vector<Case> cases{
      {{"/etc/verbolt", TarEntry::Kind::file, "x"},
       "the update package was refused: \"/etc/verbolt\" is an absolute path"},
      {{"../verbolt", TarEntry::Kind::file, "x"},
       "the update package was refused: \"../verbolt\" climbs out of the package with \"..\""},
      {{"top/../../verbolt", TarEntry::Kind::file, "x"},
       "the update package was refused: \"top/../../verbolt\" climbs out of the package with "
       "\"..\""},
      {{"verbolt", TarEntry::Kind::symlink, "", 0777, "/usr/bin/sh"},
       "the update package was refused: \"verbolt\" is a symbolic link"},
      {{"verbolt", TarEntry::Kind::hardlink, "", 0644, "README"},
       "the update package was refused: \"verbolt\" is a hard link"},
      {{"verbolt", TarEntry::Kind::fifo},
       "the update package was refused: \"verbolt\" is neither a regular file nor a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.path);
    const fs::path out = directory_.path() / ("out-" + std::to_string(++count_));
    fs::create_directories(out);
    const auto extracted =
        extract_update_package(package({{"README", TarEntry::Kind::file, "r"}, c.entry}), out);
    ASSERT_FALSE(extracted.has_value());
    EXPECT_EQ(extracted.error(), c.error);
  }
  EXPECT_FALSE(fs::exists(directory_.path() / "verbolt"));
}

TEST_F(UpdateInstallTest, RefusesWhatIsNotAGzipTarArchive) {
  const fs::path out = directory_.path() / "out";
  fs::create_directories(out);
  const auto plain_tar =
      extract_update_package(package({{"verbolt", TarEntry::Kind::file, "x"}}, false), out);
  ASSERT_FALSE(plain_tar.has_value());
  EXPECT_EQ(plain_tar.error(), "the update package is not a gzip-compressed tar archive");

  const fs::path junk = directory_.path() / "junk.tar.gz";
  testing::write_file(junk, "this is no archive");
  const auto unreadable = extract_update_package(junk, out);
  ASSERT_FALSE(unreadable.has_value());
  EXPECT_TRUE(unreadable.error().starts_with("unpack: ")) << unreadable.error();
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(UpdateInstallTest, FindsTheProgramAtTheRootOrInOneTopDirectory) {
  const fs::path root = directory_.path() / "root";
  fs::create_directories(root / "docs");
  testing::write_file(root / "verbolt", "p");
  EXPECT_EQ(find_package_executable(root).value(), root / "verbolt");

  const fs::path two_tops = directory_.path() / "two";
  fs::create_directories(two_tops / "a");
  fs::create_directories(two_tops / "b");
  testing::write_file(two_tops / "a" / "verbolt", "p");
  const auto missing = find_package_executable(two_tops);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            "the update package holds no program \"verbolt\" at its root or in one top directory");

  const fs::path directory_named_like_it = directory_.path() / "dir";
  fs::create_directories(directory_named_like_it / "verbolt");
  EXPECT_FALSE(find_package_executable(directory_named_like_it).has_value());
}

TEST_F(UpdateInstallTest, ReplacesTheExecutableKeepingItsPermissions) {
  const fs::path executable = installed_program();
  const auto installed = install_update_package(
      package({{"verbolt-1.0.7/verbolt", TarEntry::Kind::file, "new program", 0700},
               {"verbolt-1.0.7/LICENSE", TarEntry::Kind::file, "license"}}),
      executable);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(testing::read_file(executable), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(executable.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  // Neither the old program nor the unpacked package is left behind.
  EXPECT_EQ(names_in(executable.parent_path()), std::vector<std::string>{"verbolt"});
}

TEST_F(UpdateInstallTest, RestoresTheOldExecutableWhenTheNewOneCannotBePutInPlace) {
  const fs::path executable = installed_program();
  int calls = 0;
  InstallHooks hooks;
  hooks.rename = [&](const char* from, const char* to) {
    if (++calls == 2) {  // the new program into place
      errno = EXDEV;
      return -1;
    }
    return ::rename(from, to);
  };
  const auto installed =
      install_update_package(package({{"verbolt", TarEntry::Kind::file, "new program", 0755}}),
                             executable, nullptr, hooks);
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "Failed to move the new app into place");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(testing::read_file(executable), "old program");
  struct stat info {};
  ASSERT_EQ(::stat(executable.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_EQ(names_in(executable.parent_path()), std::vector<std::string>{"verbolt"});
}

TEST_F(UpdateInstallTest, ABrokenPackageLeavesTheProgramUntouched) {
  const fs::path executable = installed_program();
  for (const auto& entries : std::vector<std::vector<TarEntry>>{
           {{"README", TarEntry::Kind::file, "no program here"}},
           {{"verbolt", TarEntry::Kind::file, "new"}, {"../evil", TarEntry::Kind::file, "x"}},
           {{"verbolt", TarEntry::Kind::symlink, "", 0777, "/bin/sh"}}}) {
    EXPECT_FALSE(install_update_package(package(entries), executable).has_value());
    EXPECT_EQ(testing::read_file(executable), "old program");
    EXPECT_EQ(names_in(executable.parent_path()), std::vector<std::string>{"verbolt"});
  }
}

TEST_F(UpdateInstallTest, AStopBeforeTheSwapLeavesTheProgramUntouched) {
  const fs::path executable = installed_program();
  const std::atomic<bool> stop = true;
  const auto installed = install_update_package(package({{"verbolt", TarEntry::Kind::file, "new"}}),
                                                executable, &stop);
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "cancelled: the program is closing");
  EXPECT_EQ(testing::read_file(executable), "old program");
  EXPECT_EQ(names_in(executable.parent_path()), std::vector<std::string>{"verbolt"});
}

TEST(UpdateInstallLocation, RefusesACopyInstalledByThePackageManager) {
  for (const char* path : {"/usr/bin/verbolt", "/usr/local/bin/verbolt", "/usr/../usr/bin/v"}) {
    const auto allowed = check_install_location(path);
    ASSERT_FALSE(allowed.has_value()) << path;
    EXPECT_TRUE(allowed.error().starts_with(
        "this copy of Verbolt was installed by the system's package manager"))
        << allowed.error();
  }
}

TEST(UpdateInstallLocation, RefusesADirectoryTheUserCannotWrite) {
  testing::TempDirectory directory;
  const fs::path executable = directory.path() / "verbolt";
  testing::write_file(executable, "program");
  ASSERT_TRUE(check_install_location(executable).has_value());
  ::chmod(directory.path().c_str(), 0555);

  // Root may write anywhere, so the check runs as an ordinary user in a child process.
  const auto check = [&] {
    const auto allowed = check_install_location(executable);
    return !allowed &&
           allowed.error().starts_with("cannot update in place: the program's directory " +
                                       directory.path().string() + " is not writable by this user");
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this sandbox lets root become no other user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(UpdateInstallLocation, FindsTheRunningExecutable) {
  const auto executable = running_executable();
  ASSERT_TRUE(executable.has_value()) << executable.error();
  EXPECT_EQ(executable->filename(), "verbolt_core_tests");
  EXPECT_TRUE(fs::is_regular_file(*executable));
}

}  // namespace
}  // namespace verbolt
