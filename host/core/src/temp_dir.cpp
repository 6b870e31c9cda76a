#include "temp_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "file_lock.hpp"

namespace verbolt {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSuffixLength = 6;  // mkdtemp's XXXXXX

bool has_temp_suffix(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kSuffixLength) return false;
  return std::ranges::all_of(name.substr(prefix.size()),
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

std::expected<TempDir, std::string> TempDir::create(const fs::path& prefix) {
  // A cleaner of another process may take a directory between its making and its locking; that
  // one is then gone or about to go, and a new one is made.
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string pattern = prefix.string() + std::string(kSuffixLength, 'X');
    if (::mkdtemp(pattern.data()) == nullptr) {
      return std::unexpected("cannot create a temporary directory beside " + prefix.string() +
                             ": " + os_error_text(errno));
    }
    UniqueFd lock(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock) continue;
    // A file system without locks still gets its directory; the cleaner cannot lock it either,
    // so it is never taken for abandoned.
    if (try_lock(lock.get()) == LockTry::held_elsewhere) continue;
    return TempDir(fs::path(pattern), std::move(lock));
  }
  return std::unexpected("cannot create a temporary directory beside " + prefix.string() +
                         ": another process keeps removing it");
}

std::size_t remove_abandoned_temp_dirs(const fs::path& parent, std::string_view prefix) {
  std::error_code error;
  fs::directory_iterator entries(parent, error);
  std::size_t removed = 0;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& path = entries->path();
    if (!has_temp_suffix(path.filename().native(), prefix)) continue;
    UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0 || status.st_uid != ::getuid()) continue;
    if (try_lock(folder.get()) != LockTry::taken) continue;  // in use, or no locks here
    std::error_code ignored;
    if (fs::remove_all(path, ignored) > 0) ++removed;
  }
  return removed;
}

}  // namespace verbolt
