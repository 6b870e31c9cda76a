/*
 * Builds the inputs that the update tests feed to the code under test: scratch directories,
 * minisign keys and signatures, and tar archives. Signing starts the external minisign program
 * through run_command and reads back the files it wrote, so keys have to be made before anything
 * can be signed. Archives are packed by libarchive into a string, which a test can write to disk,
 * serve or alter as plain bytes.
 */
#include "update_fixtures.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

extern char** environ;

#ifndef VERBOLT_TEST_MINISIGN
#error "VERBOLT_TEST_MINISIGN must name the minisign program"
#endif

namespace verbolt::testing {

void run_command(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  // The pointers lead into the caller's strings, which outlive the call; posix_spawn takes
  // non-const pointers but does not change the text.
  for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Reading /dev/null ends at once, so a program that asks a question cannot block the test.
  // Standard error is left alone and still reaches the test output.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0) ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit status, so WIFEXITED has to come before WEXITSTATUS.
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line;
    for (const auto& argument : command) line += argument + " ";
    throw std::runtime_error("command failed: " + line);
  }
}

namespace {

// With these deleters unique_ptr frees the libarchive handles on the throwing paths of make_tar
// too.
struct ArchiveWriteDeleter {
  void operator()(archive* writer) const { archive_write_free(writer); }
};
struct ArchiveEntryDeleter {
  void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

}  // namespace

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "verbolt-test-XXXXXX").string();
  // mkdtemp replaces the six X in place, so the pattern must be writable and path_ is taken from
  // it only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // A test may have left the directory at 0555, where its entries cannot be unlinked; adding the
  // owner's rights makes that 0755 before the removal.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string fake_program(bool hangs) {
  return read_file(hangs ? VERBOLT_TEST_FAKE_PROGRAM_HANGS : VERBOLT_TEST_FAKE_PROGRAM);
}

// A file that cannot be opened gives an empty string, not an exception.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void write_file(const std::filesystem::path& file, std::string_view contents) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string base64(std::string_view bytes) {
  // sodium_init returns 1 when the library is already running, so repeated calls pass.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  // The encoded length counts the closing NUL: 3 bytes need 5, four characters and the NUL, which
  // the resize below cuts off.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

MinisignKeys make_minisign_keys(const std::filesystem::path& directory) {
  MinisignKeys keys{directory / "update.pub", directory / "update.key", ""};
  // -W makes a key without a password, so nothing prompts; -f replaces a pair already in this
  // directory.
  run_command({VERBOLT_TEST_MINISIGN, "-G", "-f", "-W", "-p", keys.public_key_file.string(), "-s",
               keys.secret_key_file.string()});
  keys.public_key_text = read_file(keys.public_key_file);
  return keys;
}

std::string minisign_sign(const MinisignKeys& keys, const std::filesystem::path& file, bool legacy,
                          std::string_view trusted_comment) {
  const std::string signature_file = file.string() + ".minisig";
  std::vector<std::string> command{VERBOLT_TEST_MINISIGN, "-S"};
  if (legacy) command.emplace_back("-l");
  command.insert(command.end(),
                 {"-s", keys.secret_key_file.string(), "-x", signature_file, "-m", file.string()});
  // Without -t minisign writes a trusted comment of its own.
  if (!trusted_comment.empty()) command.insert(command.end(), {"-t", std::string(trusted_comment)});
  run_command(command);
  return read_file(signature_file);
}

std::string make_tar(const std::vector<TarEntry>& entries, bool gzip) {
  std::unique_ptr<archive, ArchiveWriteDeleter> writer(archive_write_new());
  archive_write_set_format_pax_restricted(writer.get());
  if (gzip) archive_write_add_filter_gzip(writer.get());
  // The memory writer does not grow its buffer, so the packed archive has to fit in these 16 MiB.
  std::string output(std::size_t{16} * 1024 * 1024, '\0');
  std::size_t used = 0;
  // A last block of 1 byte means no padding, so the output ends with the archive's own last byte.
  archive_write_set_bytes_in_last_block(writer.get(), 1);
  if (archive_write_open_memory(writer.get(), output.data(), output.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(writer.get()));
  }
  for (const auto& item : entries) {
    std::unique_ptr<archive_entry, ArchiveEntryDeleter> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), item.path.c_str());
    archive_entry_set_perm(entry.get(), item.mode);
    switch (item.kind) {
      case TarEntry::Kind::file:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The tar header carries the size, so it must be known before the header is written.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.contents.size()));
        break;
      case TarEntry::Kind::directory:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case TarEntry::Kind::symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), item.link_target.c_str());
        break;
      case TarEntry::Kind::hardlink:
        // A hard link has no file type of its own in libarchive; the link target set on the entry
        // makes it one.
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), item.link_target.c_str());
        break;
      case TarEntry::Kind::fifo:
        archive_entry_set_filetype(entry.get(), AE_IFIFO);
        break;
    }
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) {
      throw std::runtime_error(archive_error_string(writer.get()));
    }
    if (item.kind == TarEntry::Kind::file && !item.contents.empty()) {
      archive_write_data(writer.get(), item.contents.data(), item.contents.size());
    }
  }
  // Closing flushes the compressor and the end of the archive; `used` is final only after it.
  archive_write_close(writer.get());
  output.resize(used);
  return output;
}

}  // namespace verbolt::testing
