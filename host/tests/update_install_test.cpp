/*
 * Runs unpacking, installing, leftover removal and the location check against real files in
 * temporary directories, then compares messages, modes and directory listings. The fixture packs
 * the archives, through make_tar or GNU tar, and puts an old program alone in an `app` directory,
 * so whatever an install leaves beside it shows up in a listing. The refusal tests are tables
 * whose cases each make one call and then check the error, and for installs also that the old
 * program is intact. The location tests do without the fixture and set up what they need
 * themselves.
 */
#include "verbolt/update_install.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update_fixtures.hpp"
#include "verbolt/program_check.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using testing::TarEntry;

// googletest makes a new fixture object for each test, so the directory starts empty and the
// counter at 0.
class UpdateInstallTest : public ::testing::Test {
 protected:
  fs::path package(const std::vector<TarEntry>& entries, bool gzip = true) {
    // The counter keeps several packages of one test apart. The name ends in .tar.gz even when
    // gzip is false, so a refused plain tar is not told apart by its name.
    fs::path file = directory_.path() / ("package-" + std::to_string(++count_) + ".tar.gz");
    testing::write_file(file, testing::make_tar(entries, gzip));
    return file;
  }

  // A program that runs, told apart from the new one by trailing bytes.
  static std::string old_program() { return testing::fake_program() + "old"; }

  // The installed program: a directory of its own holding "verbolt" (mode 0750).
  fs::path installed_program() {
    const fs::path bin = directory_.path() / "app";
    // The refusal table calls this once per case; clearing the directory first keeps one case's
    // leftovers out of the next case's listing.
    fs::remove_all(bin);
    fs::create_directories(bin);
    fs::path executable = bin / "verbolt";
    testing::write_file(executable, old_program());
    ::chmod(executable.c_str(), 0750);
    return executable;
  }

  // A package whose "verbolt" is `contents` followed by a hole up to `size` bytes, packed
  // sparse by GNU tar.
  fs::path sparse_package(const std::string& contents, std::uintmax_t size) {
    // The counter moves on twice in this method, so a first call uses sparse-1 for the source and
    // package-2 for the archive.
    const fs::path source = directory_.path() / ("sparse-" + std::to_string(++count_));
    fs::create_directories(source);
    testing::write_file(source / "verbolt", contents);
    // Growing the file writes no data, which leaves the hole that tar's --sparse then records
    // instead of storing zeros.
    fs::resize_file(source / "verbolt", size);
    fs::path file = directory_.path() / ("package-" + std::to_string(++count_) + ".tar.gz");
    // -C makes tar store the bare name "verbolt", so the program lies at the root of the package.
    testing::run_command(
        {"/usr/bin/tar", "--sparse", "-czf", file.string(), "-C", source.string(), "verbolt"});
    return file;
  }

  // Options under which the fake program installs: they expect the version it answers with. Tests
  // change single fields from here.
  static InstallOptions options() {
    InstallOptions options;
    options.version = VERBOLT_TEST_FAKE_VERSION;
    return options;
  }

  // Lists hidden names too, so a staging folder with a leading dot is seen. The order of
  // directory_iterator is unspecified, hence the sort.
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
  // The modes are chosen so that unpacking has to change them: 04755 carries the set-user-ID bit
  // and 0666 lets everyone write. `share` has no entry of its own, so unpacking must create it for
  // README.
  const auto extracted = extract_update_package(
      package({{"./", TarEntry::Kind::directory},
               {"verbolt-1.0.7/", TarEntry::Kind::directory},
               {"verbolt-1.0.7/verbolt", TarEntry::Kind::file, "new program", 04755},
               {"verbolt-1.0.7/share/README", TarEntry::Kind::file, "read me", 0666}}),
      out);
  ASSERT_TRUE(extracted.has_value()) << extracted.error().message;
  EXPECT_EQ(testing::read_file(out / "verbolt-1.0.7/verbolt"), "new program");
  EXPECT_EQ(testing::read_file(out / "verbolt-1.0.7/share/README"), "read me");
  struct stat info {};
  ASSERT_EQ(::stat((out / "verbolt-1.0.7/verbolt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07000, 0u);  // no set-id bits from a download
  ASSERT_EQ(::stat((out / "verbolt-1.0.7/share/README").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0022, 0u);  // nobody else may write
  // The root holds no program here, so this is found through the single top directory.
  EXPECT_EQ(find_package_executable(out).value(), out / "verbolt-1.0.7/verbolt");
}

TEST_F(UpdateInstallTest, RefusesEntriesThatClimbOutOrLink) {
  struct Case {
    TarEntry entry;
    std::string error;
  };
  // In "top/../../verbolt" the first ".." only returns to the root and the second one leaves it,
  // so a look at the start of the path would not be enough. The link and fifo cases have harmless
  // names and are refused for their kind alone.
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
    EXPECT_EQ(extracted.error().message, c.error);
  }
  // The out directories lie directly in directory_, so "../verbolt" and "top/../../verbolt" would
  // both have landed at this path.
  EXPECT_FALSE(fs::exists(directory_.path() / "verbolt"));
}

TEST_F(UpdateInstallTest, RefusesWhatIsNotAGzipTarArchive) {
  const fs::path out = directory_.path() / "out";
  fs::create_directories(out);
  // A well-formed tar archive that lacks only the compression.
  const auto plain_tar =
      extract_update_package(package({{"verbolt", TarEntry::Kind::file, "x"}}, false), out);
  ASSERT_FALSE(plain_tar.has_value());
  EXPECT_EQ(plain_tar.error().message, "the update package is not a gzip-compressed tar archive");

  const fs::path junk = directory_.path() / "junk.tar.gz";
  testing::write_file(junk, "this is no archive");
  const auto unreadable = extract_update_package(junk, out);
  ASSERT_FALSE(unreadable.has_value());
  // Only the prefix is fixed here; the full message is printed if it differs.
  EXPECT_TRUE(unreadable.error().message.starts_with("unpack: ")) << unreadable.error().message;
  // Both calls unpack into the same directory, so this covers the plain tar as well as the junk.
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(UpdateInstallTest, FindsTheProgramAtTheRootOrInOneTopDirectory) {
  const fs::path root = directory_.path() / "root";
  // A program at the root is found even with another directory beside it.
  fs::create_directories(root / "docs");
  testing::write_file(root / "verbolt", "p");
  EXPECT_EQ(find_package_executable(root).value(), root / "verbolt");

  const fs::path two_tops = directory_.path() / "two";
  fs::create_directories(two_tops / "a");
  fs::create_directories(two_tops / "b");
  // Directory `a` does hold a program, but with `b` next to it there is no longer one single top
  // directory, so the search must fail.
  testing::write_file(two_tops / "a" / "verbolt", "p");
  const auto missing = find_package_executable(two_tops);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            "the update package holds no program \"verbolt\" at its root or in one top directory");

  const fs::path directory_named_like_it = directory_.path() / "dir";
  // The right name is not enough: a directory called "verbolt" does not count as the program.
  fs::create_directories(directory_named_like_it / "verbolt");
  EXPECT_FALSE(find_package_executable(directory_named_like_it).has_value());
}

TEST_F(UpdateInstallTest, InstallsACheckedProgramKeepingThePermissions) {
  const fs::path executable = installed_program();
  const std::string program = testing::fake_program();
  // The package gives its program mode 0700 while the installed one has 0750, so the check below
  // shows which of the two is kept.
  const auto installed =
      install_update_package(package({{"verbolt-9/verbolt", TarEntry::Kind::file, program, 0700},
                                      {"verbolt-9/LICENSE", TarEntry::Kind::file, "license"}}),
                             executable, options());
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  // Equality also shows that the old program's trailing "old" is gone.
  EXPECT_EQ(testing::read_file(executable), program);
  struct stat info {};
  ASSERT_EQ(::stat(executable.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  // Neither the old program nor the unpacked package is left behind.
  EXPECT_EQ(names_in(executable.parent_path()), std::vector<std::string>{"verbolt"});
}

TEST_F(UpdateInstallTest, WritesExactlyTheDeclaredBytesOfASparseProgram) {
  const fs::path executable = installed_program();
  // A real program with a trailing hole: the archive holds no data block for the hole.
  std::string program = testing::fake_program();
  // 1 << 20 is 1048576 bytes of hole. Bytes after the end of an ELF image do not stop the program
  // from starting, so the start check can still pass.
  const std::size_t hole = 1 << 20;
  const fs::path package_file = sparse_package(program, program.size() + hole);
  // A hole reads back as zeros, so the expected file is the program followed by that many NUL
  // bytes; an install that only wrote the stored blocks would come out short.
  program.resize(program.size() + hole, '\0');
  const auto installed = install_update_package(package_file, executable, options());
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  EXPECT_EQ(fs::file_size(executable), program.size());
  EXPECT_EQ(testing::read_file(executable), program);
}

TEST_F(UpdateInstallTest, ARefusedPackageLeavesTheOldProgramRunnableAndNothingBehind) {
  const std::string program = testing::fake_program();
  std::string other_machine = program;
  // On a little-endian machine byte 18 is the low byte of the ELF machine number. Flipping one bit
  // always gives another number: x86-64 is 62 (0x3E) and becomes 126 (0x7E).
  other_machine[18] = static_cast<char>(other_machine[18] ^ 0x40);  // e_machine
  struct Case {
    std::string name;
    fs::path package;
    std::string error;  // a part of the refusal
    InstallOptions options;
    // Most cases are refusals of the package; those that end for another reason name their kind.
    ErrorKind kind = ErrorKind::refused;
  };
  // Starts from options that would install and changes one thing, so a case fails for the reason
  // it names.
  auto with = [&](auto change) {
    InstallOptions changed = options();
    change(changed);
    return changed;
  };
  // The options hold a pointer to this flag, so it has to live until the loop below is done.
  const std::atomic<bool> stopped = true;
  // Each package gets past the checks before the one it aims at. The first third of the program
  // still begins with a valid ELF header, so "short" fails only when it is started. In "bomb" 2
  // MiB of zeros compress to very little but unpack past the limit of 1 MiB, so the size of the
  // download says nothing. "another version" is a working program that answers with a version
  // other than the one asked for.
  const std::vector<Case> cases{
      {"sparse past the limit", sparse_package(program, 4 << 20), "unpacks to more than",
       with([](InstallOptions& o) { o.max_unpacked = 1 << 20; })},
      {"empty", package({{"verbolt", TarEntry::Kind::file, "", 0755}}), "not an ELF program",
       options()},
      {"short", package({{"verbolt", TarEntry::Kind::file, program.substr(0, program.size() / 3)}}),
       "does not start", options()},
      {"wrong machine", package({{"verbolt", TarEntry::Kind::file, other_machine}}),
       "another kind of machine", options()},
      {"not answering", package({{"verbolt", TarEntry::Kind::file, testing::fake_program(true)}}),
       "did not answer",
       with([](InstallOptions& o) { o.start_timeout = std::chrono::milliseconds(300); })},
      {"another version", package({{"verbolt", TarEntry::Kind::file, program}}),
       "instead of version 10.0.0", with([](InstallOptions& o) { o.version = "10.0.0"; })},
      {"bomb",
       package({{"verbolt", TarEntry::Kind::file, program},
                {"filler", TarEntry::Kind::file, std::string(2 << 20, '\0')}}),
       "unpacks to more than", with([](InstallOptions& o) { o.max_unpacked = 1 << 20; })},
      {"no program", package({{"README", TarEntry::Kind::file, "no program here"}}),
       "holds no program", options(), ErrorKind::failed},
      {"climbing out",
       package(
           {{"verbolt", TarEntry::Kind::file, program}, {"../evil", TarEntry::Kind::file, "x"}}),
       "climbs out", options()},
      {"a link", package({{"verbolt", TarEntry::Kind::symlink, "", 0777, "/bin/sh"}}),
       "symbolic link", options()},
      {"stopped before the swap", package({{"verbolt", TarEntry::Kind::file, program}}),
       "cancelled", with([&](InstallOptions& o) { o.stop = &stopped; }), ErrorKind::closing},
      {"rename fails", package({{"verbolt", TarEntry::Kind::file, program}}),
       "Failed to move the new app into place", with([](InstallOptions& o) {
         // Stands in for rename(2) and keeps its contract, -1 with errno set. EXDEV is what a move
         // between file systems gives, which a test cannot easily provoke inside one directory.
         o.rename = [](const char*, const char*) {
           errno = EXDEV;
           return -1;
         };
       }),
       ErrorKind::failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path executable = installed_program();
    const auto installed = install_update_package(c.package, executable, c.options);
    ASSERT_FALSE(installed.has_value());
    EXPECT_NE(installed.error().message.find(c.error), std::string::npos)
        << installed.error().message;
    EXPECT_EQ(installed.error().kind, c.kind);
    EXPECT_EQ(testing::read_file(executable), old_program());
    // Matching bytes alone would not show a lost execute permission, so the old program is also
    // run.
    EXPECT_TRUE(program_version_answer(executable, std::chrono::seconds(5)).has_value());
    EXPECT_EQ(names_in(executable.parent_path()), std::vector<std::string>{"verbolt"});
  }
}

TEST_F(UpdateInstallTest, TheNextStartRemovesWhatAnInterruptedUpdateLeftAndNothingElse) {
  const fs::path executable = installed_program();
  const fs::path temp_folder = directory_.path() / "tmp";
  fs::create_directories(temp_folder);
  // As a crash leaves them: a staging folder beside the program, a download in the temporary
  // folder, each with something inside.
  for (const fs::path& left : {executable.parent_path() / ".verbolt.update-a1B2c3",
                               temp_folder / "verbolt-update-Zx9Qq1"}) {
    fs::create_directories(left);
    testing::write_file(left / "package.tar.gz", "partial");
  }
  // A running update holds its folder locked.
  const fs::path running = temp_folder / "verbolt-update-Live01";
  fs::create_directories(running);
  // A flock lock belongs to the open file description, not to the process, so a second open of the
  // folder in this same process meets the lock as another process would.
  const int held = ::open(running.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  // Names that only look alike.
  fs::create_directories(temp_folder / "verbolt-update-notes-kept");
  // This name has the right form, six characters after the prefix, but it is a file; "notes-kept"
  // above is a folder with a longer ending.
  testing::write_file(temp_folder / "verbolt-update-abcdef", "a file, not a folder");
  // Right form again, but it carries another program's name, so it is not this program's to
  // remove.
  fs::create_directories(executable.parent_path() / ".other.update-a1B2c3");

  // The two are the staging folder and the download; the locked Live01 is passed over.
  EXPECT_EQ(remove_update_leftovers(executable, temp_folder), 2u);
  EXPECT_EQ(names_in(executable.parent_path()),
            (std::vector<std::string>{".other.update-a1B2c3", "verbolt"}));
  EXPECT_EQ(names_in(temp_folder),
            (std::vector<std::string>{"verbolt-update-Live01", "verbolt-update-abcdef",
                                      "verbolt-update-notes-kept"}));
  // Once that update ends without removing its folder (killed), the next start takes it.
  ::close(held);
  // Closing the descriptor released the lock, so Live01 is the one folder that still qualifies.
  EXPECT_EQ(remove_update_leftovers(executable, temp_folder), 1u);
  EXPECT_EQ(testing::read_file(executable), old_program());
}

TEST(UpdateInstallLocation, RefusesACopyInstalledByThePackageManager) {
  // The last path reaches /usr/bin through ".." and has another file name, so the directory it
  // leads to decides, not the spelling or the name.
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
  // The same path passes before the chmod, so the later refusal comes from the permissions alone.
  // Mode 0555 also lets another user enter the directory, which mkdtemp made with 0700.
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
    // The group has to change first: once the user ID is given up, the process may no longer
    // change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    // _exit leaves without running destructors, so the child does not delete the directory its
    // parent still uses. Status 0 means refused as expected, 1 means a wrong answer and 2 that the
    // user could not be changed.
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
  // The name of the test binary itself; it has to follow when that target is renamed.
  EXPECT_EQ(executable->filename(), "verbolt_core_tests");
  EXPECT_TRUE(fs::is_regular_file(*executable));
}

}  // namespace
}  // namespace verbolt
