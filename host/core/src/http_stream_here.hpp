#pragma once

#include <filesystem>
#include <optional>

#include "verbolt/http_client.hpp"

namespace verbolt {

// http_stream within this process, over libcurl (loaded at the first call). A request without a
// user agent is sent as "libcurl/<version>".
std::expected<StreamResponse, std::string> http_stream_here(const StreamRequest& request,
                                                            const StreamReceiver& receiver);

// http_stream in the helper process named by use_http_helper.
std::expected<StreamResponse, std::string> http_stream_in_helper(
    const std::filesystem::path& helper, const StreamRequest& request,
    const StreamReceiver& receiver);

// The helper named by use_http_helper, if any.
const std::optional<std::filesystem::path>& http_helper_program();

}  // namespace verbolt
