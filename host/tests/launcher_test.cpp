/*
 * Calls open_url with a fake xdg-open found first on PATH, a shell script that writes its
 * arguments to a file and exits with a status taken from the environment. The tests read that file
 * to see what the launcher received, or check that it is absent to show that the launcher did not
 * run. Failures are provoked through the exit status and through a PATH without any launcher.
 */
#include "verbolt/launcher.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scoped_environment.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

// Puts a fake "xdg-open" first on PATH that records its arguments and exits with
// $FAKE_LAUNCHER_EXIT.
class LauncherTest : public ::testing::Test {
 protected:
  // bin_ must be declared before path_, because members are initialized in that order and path_ is
  // built from bin_. The process id keeps test processes running at the same time out of each
  // other's directory.
  LauncherTest()
      : bin_(fs::temp_directory_path() / ("verbolt-launcher-" + std::to_string(::getpid()))),
        path_("PATH", (bin_.string() + ":" + std::getenv("PATH")).c_str()) {
    fs::create_directories(bin_);
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is run. printf repeats its format for each argument, so two arguments a and b are
    // recorded as "a|b|".
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\n"
                                        "printf '%s|' \"$@\" > \""
                                     << (bin_ / "arguments").string()
                                     << "\"\n"
                                        "exit \"${FAKE_LAUNCHER_EXIT:-0}\"\n";
    // Without the execute bit the script could not be started.
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
  }
  ~LauncherTest() override { fs::remove_all(bin_); }

  std::string recorded_arguments() const {
    std::ifstream in(bin_ / "arguments");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path bin_;
  ScopedEnvironment path_;
};

TEST_F(LauncherTest, HandsWebAddressesToTheLauncherAsOneArgument) {
  for (const std::string& url : std::vector<std::string>{"https://verbolt.app/faq.php?lang=de&x=1",
                                                         "HTTP://example.com/a b"}) {
    ASSERT_TRUE(open_url(url).has_value());
    EXPECT_EQ(recorded_arguments(), url + "|");
  }
}

TEST_F(LauncherTest, RefusesAddressesThatAreNotWebAddresses) {
  // "httpx" shows that the scheme has to match as a whole, and "--help" would reach the launcher
  // as an option.
  for (const std::string& url :
       std::vector<std::string>{"file:///etc/passwd", "javascript:alert(1)", "--help",
                                "/usr/bin/xterm", "httpx://example.com", ""}) {
    SCOPED_TRACE(url);
    const auto opened = open_url(url);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(),
              "open: refused \"" + url + "\": only http and https addresses are opened");
  }
  // The destructor removes the directory after each test, so a file found here could not be left
  // over from another one.
  EXPECT_FALSE(fs::exists(bin_ / "arguments"));
}

TEST_F(LauncherTest, ReportsAFailingLauncherWithItsStatus) {
  ScopedEnvironment exit_status("FAKE_LAUNCHER_EXIT", "3");
  EXPECT_EQ(
      open_url("https://verbolt.app/").error(),
      "open: launcher \"xdg-open\" with argument \"https://verbolt.app/\" exited with status 3");
}

TEST_F(LauncherTest, ReportsAMissingLauncher) {
  // This directory is not created, and it replaces PATH entirely, so an xdg-open installed on the
  // machine is not found either.
  ScopedEnvironment empty_path("PATH", (bin_ / "empty").c_str());
  EXPECT_EQ(open_url("https://verbolt.app/").error(),
            "open: cannot start launcher \"xdg-open\" with argument \"https://verbolt.app/\": "
            "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace verbolt
