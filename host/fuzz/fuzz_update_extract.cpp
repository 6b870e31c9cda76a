// Unpacking an update package: whatever archive arrives, nothing is written outside the
// destination, and what is written inside holds no links, devices or set-id bits.
//
// Archives come three ways: built entry by entry with libarchive from the input (names made of
// "..", ".", absolute paths, links, devices; every tar dialect), the input as a tar stream that
// is only gzip-compressed here (so headers can be malformed), or the input taken as the package
// file itself. The destination lies a few directories deep in a scratch tree; after each run
// that tree must hold nothing but the package and what the destination holds.

#include <archive.h>
#include <archive_entry.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "verbolt/update_install.hpp"

namespace fs = std::filesystem;

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "fuzz_update_extract: %s\n", what);
    std::abort();
  }
}

// root/l1/l2/l3/sandbox/{package.tar.gz, out/}: ".." climbs of up to four levels land inside root.
struct Scratch {
  fs::path root;
  fs::path sandbox;
  fs::path package;
  fs::path destination;

  Scratch() {
    const char* base = std::getenv("TMPDIR");
    fs::path parent =
        fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::path(base ? base : "/tmp");
    std::string pattern = (parent / "verbolt-fuzz-extract-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "cannot make the scratch directory");
    root = pattern;
    sandbox = root / "l1" / "l2" / "l3" / "sandbox";
    package = sandbox / "package.tar.gz";
    destination = sandbox / "out";
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  void reset() {
    std::error_code ignored;
    fs::remove_all(root / "l1", ignored);
    fs::create_directories(destination);
  }
};

Scratch& scratch() {
  static Scratch instance;
  return instance;
}

// Every path under root must be one of the chain of directories, the package, or lie in the
// destination; inside the destination only plain directories and unlinked regular files.
void check_tree(const Scratch& s) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(s.root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    struct stat info {};
    require(::lstat(path.c_str(), &info) == 0, "cannot inspect an unpacked path");
    const fs::path relative = path.lexically_relative(s.destination);
    const bool inside = !relative.empty() && *relative.begin() != "..";
    if (!inside) {
      const bool allowed = path == s.destination || path == s.package || path == s.sandbox ||
                           path == s.root / "l1" || path == s.root / "l1" / "l2" ||
                           path == s.root / "l1" / "l2" / "l3";
      if (!allowed) std::fprintf(stderr, "escaped: %s\n", path.c_str());
      require(allowed, "an entry was written outside the destination");
      continue;
    }
    require(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode),
            "the destination holds something other than files and directories");
    if (S_ISREG(info.st_mode)) {
      require(info.st_nlink == 1, "an unpacked file is a hard link");
      require((info.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) == 0,
              "an unpacked file has set-id bits");
      require((info.st_mode & (S_IWGRP | S_IWOTH)) == 0, "an unpacked file is writable by others");
    }
  }
  require(!error, "cannot walk the scratch tree");
}

std::string name_part(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return "..";
    case 1:
      return ".";
    case 2:
      return "";
    case 3:
      return "verbolt";
    case 4:
      return "verbolt-1.0.7-linux-x86_64";
    default:
      return input.ConsumeRandomLengthString(12);
  }
}

std::string entry_name(FuzzedDataProvider& input, const Scratch& s) {
  std::string name;
  const int parts = input.ConsumeIntegralInRange(1, 6);
  if (input.ConsumeIntegralInRange(0, 15) == 0) name = s.sandbox.string() + "/";  // absolute
  for (int i = 0; i < parts; ++i) {
    if (i > 0) name += '/';
    name += name_part(input);
  }
  if (input.ConsumeBool() && input.ConsumeBool()) name += '/';
  return name;
}

// Writes a gzip tar made of entries the input describes; false when libarchive refuses one.
bool build_archive(FuzzedDataProvider& input, const Scratch& s, std::vector<char>& out) {
  archive* writer = archive_write_new();
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      archive_write_set_format_gnutar(writer);
      break;
    case 1:
      archive_write_set_format_pax_restricted(writer);
      break;
    case 2:
      archive_write_set_format_ustar(writer);
      break;
    default:
      archive_write_set_format_v7tar(writer);
      break;
  }
  archive_write_add_filter_gzip(writer);
  out.resize(1 << 20);
  std::size_t used = 0;
  bool ok = archive_write_open_memory(writer, out.data(), out.size(), &used) == ARCHIVE_OK;
  const int count = input.ConsumeIntegralInRange(0, 12);
  for (int i = 0; ok && i < count; ++i) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, entry_name(input, s).c_str());
    archive_entry_set_perm(entry, input.ConsumeIntegral<std::uint16_t>() & 07777);
    std::string contents;
    switch (input.ConsumeIntegralInRange(0, 6)) {
      case 0:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case 1:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, entry_name(input, s).c_str());
        break;
      case 2:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, entry_name(input, s).c_str());
        break;
      case 3:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
      case 4:
        archive_entry_set_filetype(entry, input.ConsumeBool() ? AE_IFCHR : AE_IFBLK);
        archive_entry_set_rdev(entry, input.ConsumeIntegral<std::uint16_t>());
        break;
      default:
        archive_entry_set_filetype(entry, AE_IFREG);
        contents = input.ConsumeRandomLengthString(256);
        break;
    }
    archive_entry_set_size(entry, static_cast<la_int64_t>(contents.size()));
    ok = archive_write_header(writer, entry) >= ARCHIVE_WARN;
    if (ok && !contents.empty()) {
      ok = archive_write_data(writer, contents.data(), contents.size()) ==
           static_cast<la_ssize_t>(contents.size());
    }
    archive_entry_free(entry);
  }
  ok = archive_write_close(writer) == ARCHIVE_OK && ok;
  archive_write_free(writer);
  out.resize(used);
  return ok;
}

// The bytes as the one member of a gzip stream.
bool gzip_raw(std::string_view bytes, std::vector<char>& out) {
  archive* writer = archive_write_new();
  archive_write_set_format_raw(writer);
  archive_write_add_filter_gzip(writer);
  out.resize(bytes.size() + (1 << 16));
  std::size_t used = 0;
  bool ok = archive_write_open_memory(writer, out.data(), out.size(), &used) == ARCHIVE_OK;
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "data");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
  ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK;
  ok = ok && (bytes.empty() || archive_write_data(writer, bytes.data(), bytes.size()) ==
                                   static_cast<la_ssize_t>(bytes.size()));
  archive_entry_free(entry);
  ok = archive_write_close(writer) == ARCHIVE_OK && ok;
  archive_write_free(writer);
  out.resize(used);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch& s = scratch();
  s.reset();
  FuzzedDataProvider input(data, size);
  std::vector<char> package;
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      if (!gzip_raw(input.ConsumeRemainingBytesAsString(), package)) return 0;
      break;
    case 1: {
      const std::string bytes = input.ConsumeRemainingBytesAsString();
      package.assign(bytes.begin(), bytes.end());
      break;
    }
    default:
      if (!build_archive(input, s, package)) return 0;
      break;
  }
  {
    std::ofstream file(s.package, std::ios::binary);
    file.write(package.data(), static_cast<std::streamsize>(package.size()));
    require(file.good(), "cannot write the package");
  }

  const auto extracted = verbolt::extract_update_package(s.package, s.destination);
  check_tree(s);
  if (extracted) {
    if (const auto executable = verbolt::find_package_executable(s.destination)) {
      const fs::path relative = executable->lexically_relative(s.destination);
      require(!relative.empty() && *relative.begin() != "..", "the executable lies outside");
      struct stat info {};
      require(::lstat(executable->c_str(), &info) == 0 && S_ISREG(info.st_mode),
              "the executable is not a regular file");
    }
  }
  return 0;
}
