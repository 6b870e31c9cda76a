// http_get, http_post, open_url: each blocks a worker of its own, never the window; requests end
// when the program does.

#include "command_table.hpp"
#include "verbolt/http_client.hpp"
#include "verbolt/launcher.hpp"

namespace verbolt::commands {
namespace {

std::expected<Task, std::string> prepare_get(const Arguments& args,
                                             const CommandServices& services) {
  auto url = args.take_text("url");
  if (!url) return std::unexpected(url.error());
  // The flag is captured by address so that the request sees it change while it runs; a copy would
  // stay at its value from now.
  return [address = *url, stop = &services.stop](const Emit&) {
    return to_result(http_get(address, stop));
  };
}

// Both arguments are checked before a worker is involved, the url first. The task then owns the
// address and payload, as the argument object need not outlive this call.
std::expected<Task, std::string> prepare_post(const Arguments& args,
                                              const CommandServices& services) {
  auto url = args.take_text("url");
  if (!url) return std::unexpected(url.error());
  auto body = args.take_text("body");
  if (!body) return std::unexpected(body.error());
  return [address = *url, payload = *body, stop = &services.stop](const Emit&) {
    return to_result(http_post(address, payload, stop));
  };
}

// No stop flag is passed on, so a started task runs until open_url returns.
std::expected<Task, std::string> prepare_open(const Arguments& args, const CommandServices&) {
  auto url = args.take_text("url");
  if (!url) return std::unexpected(url.error());
  return [address = *url](const Emit&) { return to_result(open_url(address)); };
}

// With a worker for each command, two requests may finish in another order than they were asked,
// unlike commands on the data-file queue.
constexpr CommandSpec kCommands[] = {
    {"http_get", RunOn::own_thread, prepare_get},
    {"http_post", RunOn::own_thread, prepare_post},
    {"open_url", RunOn::own_thread, prepare_open},
};

}  // namespace

std::span<const CommandSpec> network_commands() {
  return kCommands;
}

}  // namespace verbolt::commands
