#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "verbolt/http_client.hpp"
#include "verbolt/semver.hpp"
#include "verbolt/updater_settings.hpp"

namespace verbolt {

inline constexpr std::string_view kNoValidRelease =
    "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kNoEndpoints = "Updater does not have any endpoints set.";
inline constexpr std::string_view kUpdateCancelled = "cancelled: the update was stopped";
inline constexpr std::string_view kSelfUpdateDisabled =
    "self-update is disabled in this build; download the new version from the web site";

struct UpdateCheckOptions {
  std::vector<HttpHeader> headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;  // replaces the platform key and the {{target}} value
  bool allow_downgrades = false;      // then any other version counts as an update
  std::chrono::milliseconds stall_timeout = kStallTimeout;
};

struct UpdateDownloadOptions {
  std::vector<HttpHeader> headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::chrono::milliseconds stall_timeout = kStallTimeout;
};

// Progress messages: {"event":"Started","data":{"contentLength":n|null}},
// {"event":"Progress","data":{"chunkLength":n}}, {"event":"Finished"}.
using UpdateEventSink = std::function<void(const nlohmann::json& event)>;
using DebugLog = std::function<void(std::string_view line)>;

// Asks the update service for a newer version, downloads and verifies its package and installs
// it over the running executable. Every operation blocks; all may run on several threads at
// once. Pending updates are kept in memory under a number (rid) that the check answers.
class Updater {
 public:
  Updater(UpdaterSettings settings, std::string current_version, DebugLog log = {});
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;
  ~Updater();

  // null when no update is offered, otherwise
  // {rid, currentVersion, version, date, body, rawJson}.
  std::expected<nlohmann::json, Error> check(const UpdateCheckOptions& options);

  // Downloads the package of a pending update into a private temporary directory, reporting
  // progress, and verifies its signature against the configured key. The key and the signature
  // are read before anything is downloaded.
  std::expected<void, Error> download(std::uint32_t rid, const UpdateDownloadOptions& options,
                                      const UpdateEventSink& events);
  // Installs a package that download() fetched and verified.
  std::expected<void, Error> install(std::uint32_t rid);
  // Both, refusing an install location that cannot work before anything is downloaded.
  std::expected<void, Error> download_and_install(std::uint32_t rid,
                                                  const UpdateDownloadOptions& options,
                                                  const UpdateEventSink& events);

  // Ends the checks, downloads and unpacking running now, each failing with kUpdateCancelled
  // (nothing is installed, nothing is left on disk); later operations run as usual. A rename
  // over the executable that has begun completes.
  void cancel();

  // For the end of the program: ends running transfers and unpacking, waits until a swap of the
  // executable that has begun is complete; every later operation fails.
  void shutdown();

  // Removes what updates cut short by a crash or a power cut left behind (see
  // remove_update_leftovers); answers how many folders went.
  std::size_t remove_leftovers() const;

 private:
  struct DownloadedPackage;
  struct Pending;
  class Operation;

  std::expected<nlohmann::json, Error> check(const UpdateCheckOptions& options,
                                             const std::atomic<bool>* stop);
  std::expected<void, Error> download(std::uint32_t rid, const UpdateDownloadOptions& options,
                                      const UpdateEventSink& events, const std::atomic<bool>* stop);
  std::expected<void, Error> install(std::uint32_t rid, const std::atomic<bool>* stop);
  std::expected<std::shared_ptr<Pending>, Error> find(std::uint32_t rid);
  std::expected<std::filesystem::path, std::string> install_target() const;
  void log(std::string_view line) const;

  const UpdaterSettings settings_;
  const std::string current_version_;
  const std::expected<SemVer, std::string> current_semver_;
  const DebugLog log_;

  std::atomic<bool> stop_ = false;
  std::mutex swap_mutex_;  // held while an executable is replaced

  std::mutex running_mutex_;
  std::set<std::atomic<bool>*> running_;  // each running operation's own stop flag

  std::mutex pending_mutex_;
  std::map<std::uint32_t, std::shared_ptr<Pending>> pending_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace verbolt
