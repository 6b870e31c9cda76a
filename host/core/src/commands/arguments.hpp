#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "verbolt/command_router.hpp"
#include "verbolt/http_client.hpp"

namespace verbolt::commands {

// "invalid args \"<key>\" for command \"<command>\": <problem>"
std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view problem);

// Reads a command's JSON argument object; each error names the key and the command. An
// optional argument that is absent or null reads as nothing. The take_ readers move a text out
// of the object rather than copy it (a document can be tens of megabytes and this runs on the
// window's thread), so each key is taken once; they are const because the reader itself does
// not change, only the object it reads.
class Arguments {
 public:
  Arguments(std::string_view command, Json& args) : command_(command), args_(args) {}

  std::string_view command() const { return command_; }
  bool has(std::string_view key) const;

  std::expected<std::string, std::string> take_text(std::string_view key) const;
  std::expected<std::uint32_t, std::string> u32(std::string_view key) const;

  std::expected<std::optional<std::string>, std::string> take_optional_text(
      std::string_view key) const;
  std::expected<std::optional<std::uint64_t>, std::string> optional_u64(std::string_view key) const;
  std::expected<std::optional<bool>, std::string> optional_bool(std::string_view key) const;
  // An array of [name, value] text pairs; names must be HTTP tokens, values one line.
  std::expected<std::vector<HttpHeader>, std::string> optional_headers(std::string_view key) const;

  std::string error(std::string_view key, std::string_view problem) const {
    return argument_error(command_, key, problem);
  }

 private:
  std::expected<Json*, std::string> find(std::string_view key) const;
  Json* find_optional(std::string_view key) const;

  std::string_view command_;
  Json& args_;
};

}  // namespace verbolt::commands
