#include "verbolt/updater.hpp"

#include <cctype>

#include "temp_dir.hpp"
#include "verbolt/minisign.hpp"
#include "verbolt/update_download.hpp"
#include "verbolt/update_install.hpp"
#include "verbolt/update_manifest.hpp"

namespace verbolt {
namespace {

using Json = nlohmann::json;

// HTTP header names ignore case. The casts are needed because tolower is undefined for negative
// char values other than EOF.
bool same_header_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The defaults, each replaced by a given header of the same name.
std::vector<HttpHeader> merge_headers(std::vector<HttpHeader> defaults,
                                      const std::vector<HttpHeader>& given) {
  for (const auto& header : given) {
    // Erases from the defaults only: a given "accept" removes the default "Accept", while two
    // given headers of the same name both stay.
    std::erase_if(defaults,
                  [&](const HttpHeader& d) { return same_header_name(d.name, header.name); });
  }
  defaults.insert(defaults.end(), given.begin(), given.end());
  return defaults;
}

// Runs the endpoint check on settings that hold just this address, so package and endpoint
// addresses are judged by the same code.
bool is_https(std::string_view url) {
  UpdaterSettings only_https;
  only_https.endpoints = {std::string(url)};
  return check_update_endpoints(only_https).has_value();
}

}  // namespace

// A check, download or install in progress: its own stop flag, set by cancel() and shutdown().
class Updater::Operation {
 public:
  // Reading stop_ and adding the flag under one lock leaves no gap: an operation that starts
  // during shutdown() either sees stop_ or is in the set when the flags are raised.
  explicit Operation(Updater& updater) : updater_(updater) {
    std::lock_guard lock(updater_.running_mutex_);
    if (updater_.stop_) stop_ = true;
    updater_.running_.insert(&stop_);
  }
  // Takes the address out under the lock, so cancel() and shutdown() do not write to a flag that
  // is gone.
  ~Operation() {
    std::lock_guard lock(updater_.running_mutex_);
    updater_.running_.erase(&stop_);
  }
  // running_ holds the address of stop_, so a copy would have a flag that cancel() cannot reach.
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  const std::atomic<bool>* stop() const { return &stop_; }

  // A stop the learner asked for is told apart from the program closing.
  template <typename Value>
  std::expected<Value, Error> finish(std::expected<Value, Error> result) const {
    if (!result && stop_ && !updater_.stop_ && result.error().kind == ErrorKind::closing) {
      return std::unexpected(Error(ErrorKind::stopped, std::string(kUpdateCancelled)));
    }
    return result;
  }

 private:
  Updater& updater_;
  std::atomic<bool> stop_ = false;
};

// Held by shared pointer: install() keeps its own reference while it unpacks, so a new download
// that replaces the entry's package does not end the life of the one in use.
struct Updater::DownloadedPackage {
  TempDir directory;
  std::filesystem::path file;
};

// The three texts are set in check() and not changed afterwards, so they are read without a lock;
// package does change and needs pending_mutex_.
struct Updater::Pending {
  std::string version;
  std::string url;
  std::string signature;
  std::shared_ptr<DownloadedPackage> package;  // set once downloaded and verified
};

// current_semver_ is parsed from the member, since the parameter has been moved from, so
// current_version_ must be declared before it. A parse failure is kept and reported by check().
Updater::Updater(UpdaterSettings settings, std::string current_version, DebugLog log)
    : settings_(std::move(settings)),
      current_version_(std::move(current_version)),
      current_semver_(parse_semver(current_version_)),
      log_(std::move(log)) {}

Updater::~Updater() = default;

void Updater::log(std::string_view line) const {
  if (log_) log_(line);
}

// Raises the flags and returns without waiting for the operations to end. stop_ is left alone, so
// operations started afterwards run normally.
void Updater::cancel() {
  std::lock_guard lock(running_mutex_);
  for (auto* flag : running_) *flag = true;
}

void Updater::shutdown() {
  {
    std::lock_guard lock(running_mutex_);
    stop_ = true;
    for (auto* flag : running_) *flag = true;
  }
  // running_mutex_ is released by now, so cancel() and ending operations are not held up by a long
  // swap. An install that gets swap_mutex_ later finds its flag raised and leaves before it
  // touches the program.
  std::lock_guard wait_for_swap(swap_mutex_);
}

std::expected<Json, Error> Updater::check(const UpdateCheckOptions& options) {
  const Operation operation(*this);
  return operation.finish(check(options, operation.stop()));
}

std::expected<Json, Error> Updater::check(const UpdateCheckOptions& options,
                                          const std::atomic<bool>* stop) {
  if (settings_.endpoints.empty()) return std::unexpected(std::string(kNoEndpoints));
  if (auto endpoints = check_update_endpoints(settings_); !endpoints) {
    return std::unexpected(endpoints.error());
  }
  if (!current_semver_) {
    return std::unexpected("the running version \"" + current_version_ +
                           "\" is not a semantic version: " + current_semver_.error());
  }
  const std::string target = options.target.value_or(std::string(kUpdateTarget));
  const std::string platform_key =
      options.target ? *options.target
                     : std::string(kUpdateTarget) + "-" + std::string(kUpdateArch);

  StreamRequest request{
      .url = {},
      .headers = merge_headers({{"Accept", "application/json"}}, options.headers),
      .user_agent = "verbolt-updater/" + current_version_,
      .timeout = options.timeout,
      .proxy = options.proxy,
      .https_only = !settings_.allow_insecure_transport,
      .stop = stop,
      .connect_timeout = kConnectTimeout,
      .stall_timeout = options.stall_timeout,
      .post_body = std::nullopt,
  };

  std::optional<UpdateManifest> manifest;
  std::optional<Error> last_error;
  for (const auto& endpoint : settings_.endpoints) {
    request.url = fill_endpoint_template(endpoint, current_version_, target, kUpdateArch);
    log("checking for updates " + request.url);
    std::string body;
    const StreamReceiver receiver{
        .on_response = [](const StreamResponse&) -> std::expected<void, Error> { return {}; },
        .on_body = [&](std::span<const char> piece) -> std::expected<void, Error> {
          if (piece.size() > kMaxResponseBody - body.size()) {
            return std::unexpected(
                Error(ErrorKind::network, "read: response too big (more than 10485760 bytes)"));
          }
          body.append(piece.data(), piece.size());
          return {};
        },
    };
    auto response = http_stream(request, receiver);
    if (!response) {
      last_error = std::move(response.error());
      continue;
    }
    if (response->status == 204) {
      log("update endpoint returned 204 No Content");
      return Json(nullptr);
    }
    if (response->status < 200 || response->status > 299) {
      log("update endpoint did not respond with a successful status code");
      continue;
    }
    const auto json = parse_update_body(body);
    if (!json) return std::unexpected(json.error());
    auto parsed = parse_update_manifest(*json);
    if (!parsed) {
      log("failed to deserialize update response: " + parsed.error());
      last_error = std::move(parsed.error());
      continue;
    }
    manifest = std::move(*parsed);
    break;
  }
  if (!manifest) return std::unexpected(last_error.value_or(Error(std::string(kNoValidRelease))));

  const bool offered = options.allow_downgrades
                           ? manifest->version != *current_semver_
                           : std::is_gt(compare_precedence(manifest->version, *current_semver_));
  if (!offered) return Json(nullptr);

  if (manifest->platforms) log("checking if the target `" + platform_key + "` is in the platforms");
  const std::string keys[] = {platform_key};
  auto entry = select_platform(*manifest, keys);
  if (!entry) return std::unexpected(entry.error());

  auto pending = std::make_shared<Pending>(Pending{
      .version = manifest->version_text,
      .url = std::move(entry->url),
      .signature = std::move(entry->signature),
      .package = nullptr,
  });
  std::uint32_t rid = 0;
  {
    std::lock_guard lock(pending_mutex_);
    rid = next_rid_++;
    pending_.emplace(rid, std::move(pending));
  }
  return Json{
      {"rid", rid},
      {"currentVersion", current_version_},
      {"version", manifest->version_text},
      {"date", manifest->pub_date ? Json(*manifest->pub_date) : Json(nullptr)},
      {"body", manifest->notes ? Json(*manifest->notes) : Json(nullptr)},
      {"rawJson", manifest->raw},
  };
}

std::expected<std::shared_ptr<Updater::Pending>, Error> Updater::find(std::uint32_t rid) {
  std::lock_guard lock(pending_mutex_);
  const auto it = pending_.find(rid);
  if (it == pending_.end()) {
    return std::unexpected("no pending update with rid " + std::to_string(rid) +
                           "; check for updates first");
  }
  return it->second;
}

std::size_t Updater::remove_leftovers() const {
  auto target = install_target();
  std::error_code error;
  const auto temp_folder = std::filesystem::temp_directory_path(error);
  if (!target || error) return 0;
  const std::size_t removed = remove_update_leftovers(*target, temp_folder);
  if (removed > 0)
    log("removed " + std::to_string(removed) + " folders left by an interrupted update");
  return removed;
}

std::expected<std::filesystem::path, std::string> Updater::install_target() const {
  if (!settings_.install_target.empty()) return settings_.install_target;
  return running_executable();
}

std::expected<void, Error> Updater::download(std::uint32_t rid,
                                             const UpdateDownloadOptions& options,
                                             const UpdateEventSink& events) {
  const Operation operation(*this);
  return operation.finish(download(rid, options, events, operation.stop()));
}

std::expected<void, Error> Updater::download(std::uint32_t rid,
                                             const UpdateDownloadOptions& options,
                                             const UpdateEventSink& events,
                                             const std::atomic<bool>* stop) {
  if (!settings_.self_update) return std::unexpected(std::string(kSelfUpdateDisabled));
  auto pending = find(rid);
  if (!pending) return std::unexpected(pending.error());
  const Pending& update = **pending;

  // A build without a usable key, or a signature that cannot be read, is refused up front.
  auto key = decode_minisign_public_key(settings_.public_key);
  if (!key) return std::unexpected(key.error());
  auto signature = decode_minisign_signature(update.signature);
  if (!signature) return std::unexpected(Error(ErrorKind::refused, std::move(signature.error())));
  if (!settings_.allow_insecure_transport && !is_https(update.url)) {
    return std::unexpected(Error(ErrorKind::refused, "the update package address \"" + update.url +
                                                         "\" is not an https address"));
  }

  auto directory = TempDir::create(std::filesystem::temp_directory_path() / kDownloadFolderPrefix);
  if (!directory) return std::unexpected(directory.error());
  auto package = std::make_shared<DownloadedPackage>(
      DownloadedPackage{std::move(*directory), std::filesystem::path()});
  package->file = package->directory.path() / "package.tar.gz";

  const StreamRequest request{
      .url = update.url,
      .headers = merge_headers({{"Accept", "application/octet-stream"}}, options.headers),
      .user_agent = "verbolt-updater/" + current_version_,
      .timeout = options.timeout,
      .proxy = std::nullopt,
      .https_only = !settings_.allow_insecure_transport,
      .stop = stop,
      .connect_timeout = kConnectTimeout,
      .stall_timeout = options.stall_timeout,
      .post_body = std::nullopt,
  };
  const auto emit = [&](const Json& event) {
    if (events) events(event);
  };
  const DownloadProgress progress{
      .started =
          [&](std::optional<std::uint64_t> length) {
            emit({{"event", "Started"},
                  {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
          },
      .chunk =
          [&](std::size_t length) {
            emit({{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
          },
      .finished =
          [&] {
            emit({{"event", "Finished"}});
          },
  };
  if (auto downloaded = download_to_file(request, package->file, progress); !downloaded) {
    return downloaded;
  }
  if (auto verified = verify_minisign_file(package->file, *key, *signature); !verified) {
    return verified;
  }
  std::lock_guard lock(pending_mutex_);
  (*pending)->package = std::move(package);
  return {};
}

std::expected<void, Error> Updater::install(std::uint32_t rid) {
  const Operation operation(*this);
  return operation.finish(install(rid, operation.stop()));
}

std::expected<void, Error> Updater::install(std::uint32_t rid, const std::atomic<bool>* stop) {
  if (!settings_.self_update) return std::unexpected(std::string(kSelfUpdateDisabled));
  auto pending = find(rid);
  if (!pending) return std::unexpected(pending.error());
  std::shared_ptr<DownloadedPackage> package;
  {
    std::lock_guard lock(pending_mutex_);
    package = (*pending)->package;
  }
  if (!package) {
    return std::unexpected("the update " + (*pending)->version +
                           " has not been downloaded yet; download it first");
  }
  auto target = install_target();
  if (!target) return std::unexpected(target.error());

  std::lock_guard swapping(swap_mutex_);
  if (*stop) return std::unexpected(Error(ErrorKind::closing, std::string(kTransferCancelled)));
  InstallOptions install_options;
  install_options.version = (*pending)->version;
  install_options.stop = stop;
  if (auto installed = install_update_package(package->file, *target, install_options);
      !installed) {
    return installed;
  }
  std::lock_guard lock(pending_mutex_);
  (*pending)->package = nullptr;  // installed: the download is no longer needed
  return {};
}

std::expected<void, Error> Updater::download_and_install(std::uint32_t rid,
                                                         const UpdateDownloadOptions& options,
                                                         const UpdateEventSink& events) {
  if (!settings_.self_update) return std::unexpected(std::string(kSelfUpdateDisabled));
  if (auto pending = find(rid); !pending) return std::unexpected(pending.error());
  // Nothing is downloaded for a copy that cannot be replaced in place.
  auto target = install_target();
  if (!target) return std::unexpected(target.error());
  if (auto allowed = check_install_location(*target); !allowed) {
    return std::unexpected(std::move(allowed.error()));
  }
  const Operation operation(*this);
  if (auto downloaded = download(rid, options, events, operation.stop()); !downloaded) {
    return operation.finish(std::move(downloaded));
  }
  return operation.finish(install(rid, operation.stop()));
}

}  // namespace verbolt
