#pragma once

#include <sys/file.h>

#include <cerrno>

namespace verbolt {

// What trying an exclusive flock without waiting tells about a file another process may hold:
// it was free (and is now held through `fd` until that is closed), someone holds it, or the
// file system keeps no locks. Temporary files and folders are held this way while in use, so a
// cleaner can tell them from abandoned ones.
enum class LockTry { taken, held_elsewhere, unsupported };

inline LockTry try_lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTry::taken;
  return errno == EWOULDBLOCK || errno == EINTR ? LockTry::held_elsewhere : LockTry::unsupported;
}

}  // namespace verbolt
