#pragma once

#include <exception>
#include <filesystem>
#include <optional>

#include "verbolt/http_client.hpp"

namespace verbolt {

// http_stream within this process, over libcurl (loaded at the first call). A request without a
// user agent is sent as "libcurl/<version>".
std::expected<StreamResponse, Error> http_stream_here(const StreamRequest& request,
                                                      const StreamReceiver& receiver);

// http_stream in the helper process named by use_http_helper.
std::expected<StreamResponse, Error> http_stream_in_helper(const std::filesystem::path& helper,
                                                           const StreamRequest& request,
                                                           const StreamReceiver& receiver);

// A receiver's call, whose exception ends the transfer as an error, wherever the transfer runs.
template <typename Call>
std::expected<void, Error> guarded_receiver_call(const Call& call) noexcept {
  try {
    return call();
  } catch (const std::exception& exception) {
    return std::unexpected(std::string("internal error: ") + exception.what());
  } catch (...) {
    return std::unexpected(std::string("internal error"));
  }
}

// The helper named by use_http_helper, if any.
const std::optional<std::filesystem::path>& http_helper_program();

}  // namespace verbolt
