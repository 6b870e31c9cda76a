#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <utility>

namespace verbolt {

// posix_spawn's file actions, destroyed once.
class SpawnFileActions {
 public:
  SpawnFileActions() { valid_ = posix_spawn_file_actions_init(&actions_) == 0; }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  ~SpawnFileActions() {
    if (valid_) posix_spawn_file_actions_destroy(&actions_);
  }
  bool valid() const { return valid_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool valid_ = false;
};

// posix_spawn's attributes for a child that starts clean: no signal blocked, every signal at its
// default, whatever the spawning thread of this GUI process had set.
class CleanSpawnAttributes {
 public:
  CleanSpawnAttributes() {
    sigset_t none;
    sigset_t all;
    valid_ = posix_spawnattr_init(&attributes_) == 0;
    if (!valid_) return;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ok_ =
        posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  }
  CleanSpawnAttributes(const CleanSpawnAttributes&) = delete;
  CleanSpawnAttributes& operator=(const CleanSpawnAttributes&) = delete;
  ~CleanSpawnAttributes() {
    if (valid_) posix_spawnattr_destroy(&attributes_);
  }
  bool valid() const { return valid_ && ok_; }
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  bool valid_ = false;
  bool ok_ = false;
};

// Waits for `child` to end and answers its wait status; -1 when it cannot be waited for (it was
// reaped elsewhere).
inline int wait_for_child(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// A started child process: waited for once; one still running when this goes is killed first,
// so no child outlives the request that started it, nor stays a zombie.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait_for_child(pid_);
    }
  }

  int wait() { return wait_for_child(std::exchange(pid_, -1)); }
  int kill_and_wait() {
    ::kill(pid_, SIGKILL);
    return wait();
  }

 private:
  pid_t pid_;
};

}  // namespace verbolt
