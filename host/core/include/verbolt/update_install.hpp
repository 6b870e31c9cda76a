#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace verbolt {

// The Linux update package: a gzip-compressed tar archive holding the program's executable
// under this name, either at the archive's root or inside one top directory (for example
// "verbolt-1.0.7-linux-x86_64/verbolt"). Other files in the package are ignored. Only regular
// files and directories may appear; absolute paths, ".." and links refuse the whole package.
inline constexpr std::string_view kPackageExecutable = "verbolt";
// Bounds on what one package may unpack to.
inline constexpr std::uint64_t kMaxUnpackedBytes = 2ull * 1024 * 1024 * 1024;
inline constexpr std::size_t kMaxPackageEntries = 10000;

inline constexpr std::string_view kFailedToMoveIntoPlace = "Failed to move the new app into place";

// The running program's executable (/proc/self/exe).
std::expected<std::filesystem::path, std::string> running_executable();

// An update replaces the executable in place. Refused for a copy installed by the system's
// package manager (under /usr) and for a directory the user cannot write, so the interface can
// offer the download in the browser instead.
std::expected<void, std::string> check_install_location(const std::filesystem::path& executable);

// Unpacks the package into `destination`, an existing empty directory. The stop flag is checked
// between pieces.
std::expected<void, std::string> extract_update_package(const std::filesystem::path& package,
                                                        const std::filesystem::path& destination,
                                                        const std::atomic<bool>* stop = nullptr);

// The executable inside an unpacked package (see kPackageExecutable); a regular file.
std::expected<std::filesystem::path, std::string> find_package_executable(
    const std::filesystem::path& unpacked);

struct InstallHooks {
  // How files are renamed; tests replace it to fail a step.
  std::function<int(const char* from, const char* to)> rename = ::rename;
};

// Unpacks a verified package into a temporary directory beside `executable`, moves the old
// executable aside, renames the new one into its place with the old one's permission bits, and
// deletes the old one. When the new one cannot be put in place the old one is restored and the
// error is kFailedToMoveIntoPlace. The temporary directory is always removed.
std::expected<void, std::string> install_update_package(const std::filesystem::path& package,
                                                        const std::filesystem::path& executable,
                                                        const std::atomic<bool>* stop = nullptr,
                                                        const InstallHooks& hooks = {});

}  // namespace verbolt
