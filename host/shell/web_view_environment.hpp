#pragma once

#include <webkit2/webkit2.h>

#include "gobject_ref.hpp"
#include "verbolt/app_context.hpp"

namespace verbolt::shell {

// What every web view of the program shares: the web context with the interface scheme, the
// persistent website data (so local storage survives restarts) and the website policies.
class WebViewEnvironment {
 public:
  WebViewEnvironment(const AppContext& context, bool automation);

  WebKitWebContext* web_context() const { return web_context_.get(); }

  // A new view on the shared environment with an empty user content manager of its own, showing
  // nothing yet. The caller's widget tree owns it.
  WebKitWebView* create_view(bool controlled_by_automation) const;

 private:
  GObjectRef<WebKitWebsiteDataManager> website_data_manager_;
  GObjectRef<WebKitWebContext> web_context_;
  GObjectRef<WebKitWebsitePolicies> website_policies_;
};

}  // namespace verbolt::shell
