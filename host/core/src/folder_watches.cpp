#include "verbolt/folder_watches.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "unique_fd.hpp"
#include "verbolt/text.hpp"

namespace verbolt {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSyncSubfolder = "Verbolt";
// A file written in place, one renamed over it (how Syncthing delivers), made or removed.
constexpr std::uint32_t kFileChanges =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MODIFY;

}  // namespace

class FolderWatches::Watch {
 public:
  Watch(FolderWatches& owner, fs::path folder, std::string own_name, UniqueFd wake, UniqueFd notify,
        int sub_watch)
      : owner_(owner),
        folder_(std::move(folder)),
        own_name_(std::move(own_name)),
        wake_(std::move(wake)),
        notify_(std::move(notify)),
        sub_watch_(sub_watch) {}
  ~Watch() {
    std::lock_guard lock(owner_.mutex_);
    owner_.running_.erase(this);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  void stop() {
    const std::uint64_t one = 1;
    // An eventfd write of 8 bytes cannot be short; a full counter still wakes the reader.
    if (::write(wake_.get(), &one, sizeof one) < 0) {
      // Nothing to do: the watch is woken by the counter already set.
    }
  }

  FolderWatches& owner_;
  const fs::path folder_;
  const std::string own_name_;
  const UniqueFd wake_;
  const UniqueFd notify_;
  int sub_watch_;  // the watch of Verbolt/, -1 until it exists
};

std::expected<std::shared_ptr<FolderWatches::Watch>, HistoryError> FolderWatches::start(
    const fs::path& folder, std::string own_name) {
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return std::unexpected(HistoryError{HistoryProblem::other, os_error_text(errno)});
  UniqueFd notify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!notify) return std::unexpected(HistoryError{HistoryProblem::other, os_error_text(errno)});
  // The folder itself too: Verbolt/ may be made (or received) after the watch began. Both are
  // watched before this returns, so no change after it goes untold.
  if (::inotify_add_watch(notify.get(), folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    const int error_number = errno;
    return std::unexpected(HistoryError{error_number == ENOENT || error_number == ENOTDIR
                                            ? HistoryProblem::missing
                                            : HistoryProblem::other,
                                        os_error_text(error_number)});
  }
  const int sub_watch =
      ::inotify_add_watch(notify.get(), (folder / kSyncSubfolder).c_str(), kFileChanges);
  auto watch = std::make_shared<Watch>(*this, folder, std::move(own_name), std::move(wake),
                                       std::move(notify), sub_watch);
  std::lock_guard lock(mutex_);
  running_.insert(watch.get());
  if (closed_) watch->stop();
  return watch;
}

std::expected<void, HistoryError> FolderWatches::wait(Watch& watch,
                                                      const std::function<void()>& changed) {
  const int notify = watch.notify_.get();
  const fs::path subfolder = watch.folder_ / kSyncSubfolder;
  int& sub_watch = watch.sub_watch_;
  alignas(struct inotify_event) std::array<char, std::size_t{16} * 1024> buffer{};
  for (;;) {
    std::array<pollfd, 2> waiting{{{notify, POLLIN, 0}, {watch.wake_.get(), POLLIN, 0}}};
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(HistoryError{HistoryProblem::other, os_error_text(errno)});
    }
    if (waiting[1].revents != 0) return {};
    bool any = false;
    for (;;) {
      const ssize_t count = ::read(notify, buffer.data(), buffer.size());
      if (count <= 0) break;
      for (std::size_t offset = 0; offset < static_cast<std::size_t>(count);) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer.data() + offset);
        offset += sizeof(struct inotify_event) + event->len;
        const std::string_view name = event->len > 0 ? std::string_view(event->name) : "";
        if (event->wd == sub_watch) {
          // A sync service's temporary files come and go before each delivery; the rename that
          // ends it is reported under the file's own name.
          // This computer's own writes are no news to it.
          if (!name.empty() && name.front() != '.' && name != watch.own_name_) any = true;
        } else if (name == kSyncSubfolder && sub_watch < 0) {
          sub_watch = ::inotify_add_watch(notify, subfolder.c_str(), kFileChanges);
          any = true;
        }
      }
    }
    if (any) changed();
  }
}

void FolderWatches::stop_all() {
  std::lock_guard lock(mutex_);
  for (Watch* watch : running_) watch->stop();
}

void FolderWatches::stop_for_good() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (Watch* watch : running_) watch->stop();
}

}  // namespace verbolt
