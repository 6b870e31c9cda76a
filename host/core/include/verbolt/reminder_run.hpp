#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "verbolt/data_files.hpp"

namespace verbolt {

// `verbolt --remind`, run by the daily timer (or by the window where there is none): reads the
// reminder's file and the data document, shows the notification when phrases are due and the
// learner has not studied today, and starts the program when they take its action. Needs no
// display. A missing or unreadable file shows nothing. Answers the exit status.
int run_daily_reminder(const DataDirectory& data_dir);

// Starts `program args...` in a session of its own, not a child of this process, so it outlives
// this run (and the unit it runs in) and nobody has to wait for it.
std::expected<void, std::string> start_detached(const std::filesystem::path& program,
                                                const std::vector<std::string>& args);

// This program's own file.
std::filesystem::path own_program();

}  // namespace verbolt
