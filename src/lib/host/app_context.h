#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/host/embedded_assets.h"
#include "lib/host/shell_interface.h"

namespace keyfold {

// The desktop program's application configuration, fixed when the program is built.
struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string package_description;
  ShellOptions shell;  // the one window "main", the scheme and the start page
  // The page's policy: five directives; the page itself is served with page_security_policy.
  std::string content_security_policy;
  std::vector<std::string> script_hashes;
  const EmbeddedAssetTable* assets = nullptr;
};

inline constexpr const char* main_window_label = "main";

AppContext build_app_context(const EmbeddedAssetTable* assets);

// The policy sent with "/index.html": the five directives, then the page's own scripts by
// origin and by hash.
std::string page_security_policy(const AppContext& context);

// What the app's scheme answers for `path`: the asset decompressed, "/index.html" (and "/")
// with the page's policy as a header; none for a path that is not an asset.
std::optional<ServedAsset> serve_app_asset(const AppContext& context, std::string_view path);

}  // namespace keyfold
