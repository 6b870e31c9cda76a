// plugin:updater|check, |download, |install, |download_and_install: network and disk work, each
// on a worker of its own. Progress events go out on the caller's channel. |cancel stops them.

#include <chrono>

#include "command_table.hpp"

namespace verbolt::commands {
namespace {

std::expected<std::optional<std::chrono::milliseconds>, std::string> read_timeout(
    const Arguments& args) {
  auto timeout = args.optional_u64("timeout");
  if (!timeout) return std::unexpected(timeout.error());
  if (!*timeout) return std::nullopt;
  // Beyond this a time-out means no time-out at all in practice.
  constexpr std::uint64_t kLongest = std::uint64_t{1} << 40;
  return std::chrono::milliseconds(std::min(**timeout, kLongest));
}

std::expected<UpdateDownloadOptions, std::string> read_download_options(const Arguments& args) {
  UpdateDownloadOptions options;
  auto headers = args.optional_headers("headers");
  if (!headers) return std::unexpected(headers.error());
  options.headers = std::move(*headers);
  auto timeout = read_timeout(args);
  if (!timeout) return std::unexpected(timeout.error());
  options.timeout = *timeout;
  return options;
}

// rid and the progress channel are required, in that order.
std::expected<std::uint32_t, std::string> read_rid_and_channel(const Arguments& args,
                                                               const CommandServices& services) {
  auto rid = args.u32("rid");
  if (!rid) return std::unexpected(rid.error());
  if (!services.has_event_channel && !args.has("onEvent")) {
    return std::unexpected(args.error("onEvent", "missing required key"));
  }
  return *rid;
}

std::expected<Task, std::string> prepare_check(const Arguments& args,
                                               const CommandServices& services) {
  // A check takes the headers and time-out of a download, and more.
  auto fetch = read_download_options(args);
  if (!fetch) return std::unexpected(fetch.error());
  UpdateCheckOptions options;
  options.headers = std::move(fetch->headers);
  options.timeout = fetch->timeout;
  auto proxy = args.take_optional_text("proxy");
  if (!proxy) return std::unexpected(proxy.error());
  options.proxy = std::move(*proxy);
  auto target = args.take_optional_text("target");
  if (!target) return std::unexpected(target.error());
  options.target = std::move(*target);
  auto downgrades = args.optional_bool("allowDowngrades");
  if (!downgrades) return std::unexpected(downgrades.error());
  options.allow_downgrades = downgrades->value_or(false);

  return [updater = services.updater, options = std::move(options)](const Emit&) -> CommandResult {
    return updater->check(options);
  };
}

// The updater's two calls that fetch a package, which take the same arguments.
using DownloadCall = std::expected<void, Error> (Updater::*)(std::uint32_t,
                                                             const UpdateDownloadOptions&,
                                                             const UpdateEventSink&);

template <DownloadCall Call>
std::expected<Task, std::string> prepare_download(const Arguments& args,
                                                  const CommandServices& services) {
  auto rid = read_rid_and_channel(args, services);
  if (!rid) return std::unexpected(rid.error());
  auto options = read_download_options(args);
  if (!options) return std::unexpected(options.error());
  return [updater = services.updater, rid = *rid, options = std::move(*options)](const Emit& emit) {
    return to_result(((*updater).*Call)(rid, options, emit));
  };
}

std::expected<Task, std::string> prepare_install(const Arguments& args,
                                                 const CommandServices& services) {
  auto rid = args.u32("rid");
  if (!rid) return std::unexpected(rid.error());
  return [updater = services.updater, rid = *rid](const Emit&) {
    return to_result(updater->install(rid));
  };
}

// Stops the update checks and downloads under way; they fail with kUpdateCancelled.
std::expected<Task, std::string> prepare_cancel(const Arguments&, const CommandServices& services) {
  return [updater = services.updater](const Emit&) -> CommandResult {
    updater->cancel();
    return Json(nullptr);
  };
}

constexpr CommandSpec kCommands[] = {
    {"plugin:updater|check", RunOn::own_thread, prepare_check},
    {"plugin:updater|download", RunOn::own_thread, prepare_download<&Updater::download>},
    {"plugin:updater|install", RunOn::own_thread, prepare_install},
    {"plugin:updater|download_and_install", RunOn::own_thread,
     prepare_download<&Updater::download_and_install>},
    {"plugin:updater|cancel", RunOn::main_thread, prepare_cancel},
};

}  // namespace

std::span<const CommandSpec> updater_commands() {
  return kCommands;
}

}  // namespace verbolt::commands
