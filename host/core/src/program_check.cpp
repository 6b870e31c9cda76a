/*
 * Judges whether a program file is the one expected, going from cheap checks to costly ones. The
 * file must be a regular one of the declared size with an ELF header for this machine; after that
 * it is started with --version and its first output line is compared with the expected one. A file
 * that fails an earlier check is therefore not run by check_new_program. The run is watched
 * through a pipe with a deadline for the answer.
 */
#include "verbolt/program_check.hpp"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "child_process.hpp"
#include "unique_fd.hpp"
#include "verbolt/text.hpp"

extern char** environ;

namespace verbolt {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__x86_64__)
constexpr std::uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kThisMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t kThisMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t kThisMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::uint16_t kThisMachine = EM_RISCV;
#else
#error "the ELF machine of this architecture is not known"
#endif
// Word size and byte order of this very build, for comparison with the file's header.
constexpr unsigned char kThisClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kThisData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

std::string refused(std::string_view why) {
  return "the new program was refused: " + std::string(why);
}

std::expected<void, std::string> check_elf_header(int fd) {
  // e_type and e_machine sit at the same offsets in 32- and 64-bit headers.
  std::array<unsigned char, EI_NIDENT + 4> header{};
  // Reads 20 bytes: 16 of identification, then two each for type and machine. pread leaves the
  // descriptor's position alone.
  const ssize_t got = ::pread(fd, header.data(), header.size(), 0);
  if (got < 0) return std::unexpected(refused("it cannot be read: " + os_error_text(errno)));
  if (static_cast<std::size_t>(got) < header.size() ||
      std::memcmp(header.data(), ELFMAG, SELFMAG) != 0) {
    return std::unexpected(refused("it is not an ELF program"));
  }
  if (header[EI_CLASS] != kThisClass || header[EI_DATA] != kThisData) {
    return std::unexpected(refused("it is built for another kind of machine"));
  }
  std::uint16_t type = 0;
  std::uint16_t machine = 0;
  // Copying in native byte order is right only because the header's byte order was compared with
  // this machine's above.
  std::memcpy(&type, header.data() + EI_NIDENT, sizeof type);
  std::memcpy(&machine, header.data() + EI_NIDENT + 2, sizeof machine);
  // Position-independent executables carry ET_DYN, so both types have to pass.
  if (type != ET_EXEC && type != ET_DYN) {
    return std::unexpected(refused("it is an ELF file but not a program"));
  }
  if (machine != kThisMachine) {
    return std::unexpected(refused("it is built for another kind of machine"));
  }
  return {};
}

}  // namespace

// check_new_program compares this byte for byte with the program's answer, so it must stay equal
// to what --version prints: version "1.2" gives "Verbolt 1.2".
std::string version_line(std::string_view version) {
  return "Verbolt " + std::string(version);
}

std::expected<std::string, std::string> program_version_answer(const fs::path& program,
                                                               std::chrono::milliseconds timeout) {
  int pipe_ends[2] = {-1, -1};
  // Close-on-exec keeps both original ends out of the started program; the copy that dup2 puts on
  // its standard output does not inherit the flag.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    return std::unexpected("cannot start the new program: " + os_error_text(errno));
  }
  UniqueFd read_end(pipe_ends[0]);
  UniqueFd write_end(pipe_ends[1]);

  SpawnFileActions spawn;
  if (!spawn.valid() ||
      posix_spawn_file_actions_addopen(spawn.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) ||
      posix_spawn_file_actions_adddup2(spawn.get(), write_end.get(), STDOUT_FILENO) ||
      posix_spawn_file_actions_addopen(spawn.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0)) {
    return std::unexpected(std::string("cannot start the new program: out of memory"));
  }
  std::string path = program.string();
  std::string flag = "--version";
  char* argv[] = {path.data(), flag.data(), nullptr};
  pid_t child = -1;
  if (const int error = ::posix_spawn(&child, path.c_str(), spawn.get(), nullptr, argv, environ);
      error != 0) {
    return std::unexpected("the new program does not start: " + os_error_text(error));
  }
  // The parent's own writing end must be closed, or read would never report the end of the output
  // and the loop would run until the deadline.
  write_end.reset();

  std::string output;
  const auto deadline = Clock::now() + timeout;
  bool timed_out = false;
  for (;;) {
    // Computed anew each round, so interruptions and partial output do not extend the deadline.
    // Less than a full millisecond rounds down to 0 and counts as expired.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd waiting{read_end.get(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;  // the deadline is checked again above
    char buffer[4096];
    const ssize_t got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // every writer closed: the program is done or about to be
    // A version line is short; anything past this is not one.
    if (output.size() < 4096) output.append(buffer, static_cast<std::size_t>(got));
  }
  if (timed_out) {
    ::kill(child, SIGKILL);
    // The killed child still has to be waited for, or it would remain as a zombie.
    wait_for_child(child);
    // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
    return std::unexpected("the new program did not answer within " +
                           std::to_string((timeout.count() + 999) / 1000) + " s");
  }
  const int status = wait_for_child(child);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected(std::string("the new program does not start: it ended with ") +
                           (WIFSIGNALED(status) ? "a signal" : "an error"));
  }
  // Only the first line counts; output without a line end is taken whole.
  if (const auto end = output.find('\n'); end != std::string::npos) output.resize(end);
  return output;
}

std::expected<void, std::string> check_new_program(const fs::path& program,
                                                   const ProgramExpectation& expectation) {
  UniqueFd fd(::open(program.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected(refused("it cannot be opened: " + os_error_text(errno)));
  struct stat info {};
  // Asks about the opened file rather than the path, so the type, the size and the header below
  // all belong to the same file.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(refused("it is not a regular file"));
  }
  if (static_cast<std::uint64_t>(info.st_size) != expectation.declared_size) {
    return std::unexpected(refused("it holds " + std::to_string(info.st_size) +
                                   " bytes where the package declares " +
                                   std::to_string(expectation.declared_size)));
  }
  if (auto elf = check_elf_header(fd.get()); !elf) return elf;
  fd.reset();

  auto answer = program_version_answer(program, expectation.start_timeout);
  if (!answer) return std::unexpected(refused(answer.error()));
  if (*answer != version_line(expectation.expected_version)) {
    // Quotes at most 80 bytes, since the answer may be several thousand long.
    return std::unexpected(refused("it answers \"" + answer->substr(0, 80) +
                                   "\" instead of version " + expectation.expected_version));
  }
  return {};
}

}  // namespace verbolt
