#include "web_view_environment.hpp"

#include <filesystem>
#include <string>

#include "scheme_handler.hpp"
#include "verbolt/data_files.hpp"

namespace verbolt::shell {
namespace {

// Web storage, caches and the like live beside the learner's data files, so they persist across
// runs and go away with that directory.
GObjectRef<WebKitWebsiteDataManager> make_website_data_manager(const AppContext& context) {
  const DataDirectory& data_dir = context.data_dir;
  if (!data_dir) {
    g_warning("no data directory for the web view (%s); local storage will not persist",
              data_dir.error().c_str());
    return GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  }
  const std::string web_data = (*data_dir / "webview").string();
  const std::string web_cache =
      (std::filesystem::path(g_get_user_cache_dir()) / context.identifier).string();
  return GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr));
}

// The window shows the interface and nothing else: a main-frame navigation anywhere but the
// interface's own pages (and the blank and blob pages WebKit uses itself) is not followed.
gboolean keep_to_interface_pages(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  GCharPtr scheme(g_uri_parse_scheme(uri));
  if (scheme != nullptr) {
    const std::string_view name(scheme.get());
    if (name == kScheme || name == "about" || name == "blob" || name == "data") return FALSE;
  }
  g_debug("navigation to %s not followed: the window only shows the interface", uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

WebViewEnvironment::WebViewEnvironment(const AppContext& context, bool automation)
    : website_data_manager_(make_website_data_manager(context)),
      web_context_(GObjectRef<WebKitWebContext>::adopt(
          webkit_web_context_new_with_website_data_manager(website_data_manager_.get()))),
      // Recordings start when a card is turned, not only on a click.
      website_policies_(GObjectRef<WebKitWebsitePolicies>::adopt(
          webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr))) {
  // Web content runs in bubblewrap's sandbox, as WebKitGTK 6.0 always did; set before the first
  // web process starts.
  webkit_web_context_set_sandbox_enabled(web_context_.get(), TRUE);
  register_interface_scheme(web_context_.get(), context);
  if (automation) webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
}

WebKitWebView* WebViewEnvironment::create_view(bool controlled_by_automation) const {
  // WebKitGTK binds no zoom keys of its own (zooming is left to the embedding program), so
  // leaving the zoom level alone keeps zoom shortcuts off.
  // Each view has a content manager of its own, so the command bridge can tell which view a
  // message came from.
  const auto content_manager =
      GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "user-content-manager",
                   content_manager.get(), "website-policies", website_policies_.get(),
                   "is-controlled-by-automation", controlled_by_automation, nullptr));
  // The view owns this connection: it cannot outlive the view.
  g_signal_connect(view, "decide-policy", G_CALLBACK(keep_to_interface_pages), nullptr);
  return view;
}

}  // namespace verbolt::shell
