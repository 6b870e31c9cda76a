#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace verbolt::testing {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDirectory {
 public:
  TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a program (an absolute path) without a shell, its input and output /dev/null; throws when
// it cannot be started or exits with another status than 0.
void run_command(const std::vector<std::string>& command);

std::string read_file(const std::filesystem::path& file);
// The bytes of a small program of this machine that answers `--version` like the program with
// VERBOLT_TEST_FAKE_VERSION, or (hangs) never answers.
std::string fake_program(bool hangs = false);
void write_file(const std::filesystem::path& file, std::string_view contents);
std::string base64(std::string_view bytes);

// A throwaway key pair made by Debian's minisign (without a password) for one test.
struct MinisignKeys {
  std::filesystem::path public_key_file;
  std::filesystem::path secret_key_file;
  std::string public_key_text;  // the .pub file
  std::string public_key_setting() const { return base64(public_key_text); }
};

MinisignKeys make_minisign_keys(const std::filesystem::path& directory);

// The .minisig text that minisign writes for `file`: prehashed by default, the plain Ed25519
// form with legacy.
std::string minisign_sign(const MinisignKeys& keys, const std::filesystem::path& file,
                          bool legacy = false, std::string_view trusted_comment = "");

// One entry of a tar archive made for a test.
struct TarEntry {
  enum class Kind { file, directory, symlink, hardlink, fifo };
  TarEntry(std::string path, Kind kind = Kind::file, std::string contents = "", mode_t mode = 0644,
           std::string link_target = "")
      : path(std::move(path)),
        kind(kind),
        contents(std::move(contents)),
        mode(mode),
        link_target(std::move(link_target)) {}

  std::string path;
  Kind kind;
  std::string contents;  // files
  mode_t mode;
  std::string link_target;  // links
};

// A gzip-compressed (or, with gzip false, plain) tar archive in memory.
std::string make_tar(const std::vector<TarEntry>& entries, bool gzip = true);

}  // namespace verbolt::testing
