#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "verbolt/history_files.hpp"

namespace verbolt {

// Watches of sync folders (inotify): each reports the changes of the files in
// <folder>/Verbolt/, a file renamed into place by a sync service included, until it is stopped.
// Shared by the commands that start and stop them and by the router, which stops them all
// before it joins the threads that wait in them.
class FolderWatches {
 public:
  class Watch;

  // Registers a watch at once (so a stop asked for after this call ends it), to be waited in
  // with wait(). Changes of `own_name` (this computer's file, which only it writes) are not told.
  std::expected<std::shared_ptr<Watch>, HistoryError> start(const std::filesystem::path& folder,
                                                            std::string own_name);
  // Blocks until the watch is stopped, calling `changed()` after each batch of changes. Answers
  // the reason it could not watch, or nothing once stopped.
  std::expected<void, HistoryError> wait(Watch& watch, const std::function<void()>& changed);
  // Ends every watch started so far; after stop_for_good() none may start again.
  void stop_all();
  void stop_for_good();

 private:
  std::mutex mutex_;
  std::set<Watch*> running_;  // under mutex_
  bool closed_ = false;       // under mutex_
  friend class Watch;
};

}  // namespace verbolt
