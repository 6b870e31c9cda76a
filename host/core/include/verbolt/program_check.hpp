#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace verbolt {

// What `verbolt --version` prints: one line, the program's name and its version.
std::string version_line(std::string_view version);

// Checks an unpacked program before it may replace the installed one: a regular file of
// `declared_size` bytes, an ELF executable for the machine this build runs on, and a program
// that starts and answers `--version` with `expected_version` within `start_timeout`.
// The error says which of these failed, in words for the learner's log.
struct ProgramExpectation {
  std::uint64_t declared_size = 0;
  std::string expected_version;
  std::chrono::milliseconds start_timeout{5000};
};
std::expected<void, std::string> check_new_program(const std::filesystem::path& program,
                                                   const ProgramExpectation& expectation);

// The first line a program writes to standard output when run with `--version` (no shell,
// input from /dev/null, errors discarded); an error when it cannot be started, does not exit
// successfully, or is still running after `timeout` (then it is killed).
std::expected<std::string, std::string> program_version_answer(const std::filesystem::path& program,
                                                               std::chrono::milliseconds timeout);

}  // namespace verbolt
