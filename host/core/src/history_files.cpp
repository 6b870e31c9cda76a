/*
 * Keeps line-based history files: appends lines to one file, brings a copy elsewhere up to date
 * with it, and loads the other files in a folder. Publishing and folder loading both read through
 * one size-limited helper. System call failures are sorted into a few problem kinds, with the
 * system's text beside them. Appending first repairs an unfinished last line, and publishing
 * relies on line ends to decide whether a copy can be extended or must be written anew.
 */
#include "verbolt/history_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "read_to_end.hpp"
#include "unique_fd.hpp"
#include "verbolt/data_files.hpp"
#include "verbolt/text.hpp"
#include "write_all.hpp"

namespace verbolt {
namespace fs = std::filesystem;
namespace {

HistoryProblem problem_of(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return HistoryProblem::missing;
    case EACCES:
    case EPERM:
    case EROFS:
      return HistoryProblem::read_only;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return HistoryProblem::full;
    default:
      return HistoryProblem::other;
  }
}

std::unexpected<HistoryError> failure(int error_number) {
  return std::unexpected(HistoryError{problem_of(error_number), os_error_text(error_number)});
}

std::expected<void, HistoryError> flush(int fd) {
  if (::fsync(fd) != 0) return failure(errno);
  return {};
}

// The byte at `offset`, or nothing when it cannot be read.
std::optional<char> byte_at(int fd, off_t offset) {
  char byte = 0;
  if (::pread(fd, &byte, 1, offset) != 1) return std::nullopt;
  return byte;
}

std::expected<std::string, HistoryError> read_whole(const fs::path& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file check
  // below then turns such a path away as missing.
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return failure(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return failure(errno);
  if (!S_ISREG(status.st_mode)) return failure(ENOENT);
  if (static_cast<std::uint64_t>(status.st_size) > kMaxHistoryFileBytes) {
    return std::unexpected(HistoryError{HistoryProblem::too_large, "larger than 64 MiB"});
  }
  // The limit is passed again because the file can grow between fstat and the read.
  auto contents = read_to_end(file, kMaxHistoryFileBytes);
  if (!contents) {
    // Caught before failure(), which would sort EFBIG under full, the kind meant for writes.
    if (contents.error() == EFBIG) {
      return std::unexpected(HistoryError{HistoryProblem::too_large, "larger than 64 MiB"});
    }
    return failure(contents.error());
  }
  return std::move(*contents);
}

}  // namespace

std::string_view history_problem_name(HistoryProblem problem) {
  switch (problem) {
    case HistoryProblem::missing:
      return "missing";
    case HistoryProblem::read_only:
      return "read-only";
    case HistoryProblem::full:
      return "full";
    case HistoryProblem::too_large:
      return "too-large";
    case HistoryProblem::not_text:
      return "not-text";
    case HistoryProblem::other:
      break;
  }
  return "other";
}

std::expected<void, HistoryError> append_history_lines(const fs::path& path,
                                                       std::string_view lines) {
  // Opened for reading too, since byte_at has to inspect the end of the file; O_APPEND puts each
  // write at the current end, also after a truncation.
  const UniqueFd file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!file) return failure(errno);
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return failure(errno);
  if (status.st_size > 0 && byte_at(file.get(), status.st_size - 1) != '\n') {
    // A last line without its "\n" is what an append cut short left: never answered as saved,
    // so it goes. Kept, a character cut in two would make the whole file unreadable as text.
    off_t end = status.st_size - 1;
    while (end > 0 && byte_at(file.get(), end - 1) != '\n') --end;
    // For "a\nbc" (4 bytes) end starts at 3 and stops at 2, leaving "a\n". A file with no line end
    // at all is cut to 0.
    if (::ftruncate(file.get(), end) != 0) return failure(errno);
    // The rollback below truncates to this size, so it must be the repaired length and not the one
    // fstat gave.
    status.st_size = end;
  }
  // An empty append still creates the file, repairs its last line and flushes it.
  if (lines.empty()) return flush(file.get());
  if (auto written = write_all(file.get(), lines); !written) {
    // Saved first, because ftruncate may overwrite errno.
    const int error_number = errno;
    // What went out of a failed append is cut off again, so no torn line is left for later.
    if (::ftruncate(file.get(), status.st_size) != 0) {
      // Nothing more can be done; the next append ends the torn line.
    }
    return failure(error_number);
  }
  return flush(file.get());
}

std::expected<void, HistoryError> publish_history_copy(const fs::path& source,
                                                       const fs::path& copy) {
  auto text = read_whole(source);
  if (!text) {
    // No history yet: nothing to publish.
    if (text.error().problem == HistoryProblem::missing) return {};
    return std::unexpected(text.error());
  }
  // No O_CREAT here: an absent copy gives ENOENT and goes on to the full write below.
  if (const UniqueFd existing(::open(copy.c_str(), O_RDWR | O_APPEND | O_CLOEXEC)); existing) {
    struct stat status {};
    if (::fstat(existing.get(), &status) != 0) return failure(errno);
    const auto held = static_cast<std::size_t>(status.st_size);
    if (S_ISREG(status.st_mode) && held == text->size()) return {};
    // The copy must end where a line of the source ends. With source "a\nb\n", a copy of 2 bytes
    // gets "b\n" appended, while one of 3 bytes is rewritten whole.
    if (S_ISREG(status.st_mode) && held < text->size() &&
        (held == 0 || (*text)[held - 1] == '\n')) {
      // Taken for a beginning of the source when its last bytes are the source's there too.
      const std::size_t start = held - std::min<std::size_t>(held, 4096);
      // A copy of 10000 bytes is compared from 5904 on, one of 100 bytes from 0. An empty copy
      // compares equal and receives the whole text.
      std::string tail(held - start, '\0');
      const bool same_line =
          ::pread(existing.get(), tail.data(), tail.size(), static_cast<off_t>(start)) ==
              static_cast<ssize_t>(tail.size()) &&
          tail == std::string_view(*text).substr(start, held - start);
      if (same_line) {
        if (auto written = write_all(existing.get(), std::string_view(*text).substr(held));
            !written) {
          return failure(errno);
        }
        return flush(existing.get());
      }
    }
  } else if (errno != ENOENT) {
    return failure(errno);
  }
  if (auto written = write_text_file(copy, *text); !written) {
    // write_text_file answers words; the folder's state tells the kind.
    const int error_number = ::access(copy.parent_path().c_str(), W_OK) != 0 ? errno : ENOSPC;
    // A folder that passes the write check is reported as full; one that fails it is sorted by the
    // errno access left.
    return std::unexpected(HistoryError{problem_of(error_number), written.error()});
  }
  return {};
}

std::expected<std::vector<HistoryFile>, HistoryError> read_history_folder(
    const fs::path& folder, std::string_view own_name) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return failure(error.value());
  std::vector<HistoryFile> files;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (name.empty() || name.front() == '.' || name == own_name) continue;
    // An entry whose type cannot be read is skipped without ending the loop: the increment run by
    // continue resets error before the condition tests it.
    if (!entries->is_regular_file(error)) continue;
    HistoryFile file{std::move(name), {}, std::nullopt};
    // A file that cannot be used is still listed, with its problem and no text, so it does not
    // hide the others.
    if (auto text = read_whole(entries->path()); !text) {
      file.problem = text.error().problem;
    } else if (!is_valid_utf8(*text)) {
      file.problem = HistoryProblem::not_text;
    } else {
      file.text = std::move(*text);
    }
    files.push_back(std::move(file));
  }
  // A failed increment also ends the loop, so a partial listing is returned as an error.
  if (error) return failure(error.value());
  // Directory iteration has no set order; sorting by name makes the result repeatable.
  std::ranges::sort(files, {}, &HistoryFile::name);
  return files;
}

}  // namespace verbolt
