#include "verbolt/host_message.hpp"

#include <exception>

#include "verbolt/text.hpp"

namespace verbolt {
namespace {

std::unexpected<std::string> invalid(std::string_view problem) {
  return std::unexpected("invalid host message: " + std::string(problem));
}

std::string megabytes(std::size_t bytes) {
  return std::to_string(bytes / (std::size_t{1024} * 1024)) + " MiB";
}

}  // namespace

std::expected<HostMessage, std::string> decode_host_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes) {
    return invalid("larger than the limit of " + megabytes(kMaxMessageBytes) + " (" +
                   std::to_string(text.size()) + " bytes)");
  }
  if (!is_valid_utf8(text)) return invalid("not valid UTF-8 text");
  // The message object is one level above args.
  if (json_nesting_depth(text, kMaxArgumentNesting + 1) > kMaxArgumentNesting + 1) {
    return invalid("args nest deeper than " + std::to_string(kMaxArgumentNesting) + " levels");
  }

  Json parsed;
  try {
    parsed = Json::parse(text);
  } catch (const Json::parse_error& error) {
    const std::string_view what = error.what();
    // JSON escapes can still spell half of a UTF-16 surrogate pair, which is no character.
    if (what.find("surrogate") != std::string_view::npos) {
      return invalid("a string holds a lone surrogate (\\ud800 to \\udfff without its pair)");
    }
    return invalid("not JSON (error at byte " + std::to_string(error.byte) + ")");
  } catch (const Json::exception&) {
    // The text is JSON but a number in it is past what a double holds (1e400): nlohmann throws
    // out_of_range for that, which must not leave the bridge worker.
    return invalid("a number is out of range");
  }

  if (!parsed.is_object()) return invalid("expected an object {command, args}");
  const auto command = parsed.find("command");
  if (command == parsed.end() || !command->is_string()) {
    return invalid("expected {command, args} with the command name as text");
  }
  HostMessage message;
  message.command = command->get<std::string>();
  if (const auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
    message.args = std::move(*args);
  } else {
    message.args = Json::object();
  }
  if (const auto channel = parsed.find("channel"); channel != parsed.end() && !channel->is_null()) {
    if (!channel->is_string()) return invalid("the event channel must be text");
    message.channel = channel->get<std::string>();
  }
  return message;
}

}  // namespace verbolt
