#pragma once

// The command bridge's message: the JSON text of {command, args, channel} that an interface page
// sends, checked against the bridge's limits before anything parses it.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace verbolt {

using Json = nlohmann::json;

// The largest message the bridge takes, in bytes of its UTF-8 JSON text. The largest document
// the interface writes (the data document with 20,000 progress records) is about 1 MB.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} * 1024 * 1024;
// How deep arrays and objects may nest inside args; args itself is the first level. The
// interface's documents nest a handful of levels.
inline constexpr int kMaxArgumentNesting = 512;

struct HostMessage {
  std::string command;
  Json args;                           // an empty object when the message has none
  std::optional<std::string> channel;  // where a streaming command's events go
};

// Checks the size, the text and the nesting, then parses; the error text says what is wrong and
// starts with "invalid host message: ". Never recurses along the nesting of the text.
std::expected<HostMessage, std::string> decode_host_message(std::string_view text);

}  // namespace verbolt
