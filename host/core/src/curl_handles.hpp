#pragma once

#include <memory>

#include "curl_library.hpp"

namespace verbolt {

// A handle only ever comes from the loaded library, so the library is there to free it.
struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_library()->easy_cleanup(handle); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_library()->slist_free_all(list); }
};
struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_library()->url_cleanup(url); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

}  // namespace verbolt
