/*
 * Builds the fixed application configuration and answers the app scheme's requests from the
 * embedded asset table. The page's full policy is the base policy plus a script-src built from the
 * table's script hashes.
 */
#include "lib/host/app_context.h"

#include <utility>

#include "build_info.h"

namespace keyfold {

AppContext build_app_context(const EmbeddedAssetTable* assets) {
  AppContext context;
  context.product_name = build_info::product_name;
  context.version = build_info::version;
  context.identifier = build_info::app_identifier;
  context.package_name = "keyfold";
  context.package_description = "Private offline booking notebook";
  // The shell reuses the identifier as its application id and the product name as the window
  // title.
  context.shell.application_id = context.identifier;
  context.shell.window.title = context.product_name;
  // The bridge is a script message handler, which the policy does not govern: the page may
  // connect nowhere.
  context.content_security_policy =
      "default-src 'self'; connect-src 'none'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
      "font-src 'self'";
  context.assets = assets;
  // Without a table there are no hashes, and serve_app_asset answers none for every path.
  if (assets != nullptr) {
    for (std::string_view hash : assets->script_hashes) context.script_hashes.emplace_back(hash);
  }
  return context;
}

std::string page_security_policy(const AppContext& context) {
  std::string policy = context.content_security_policy;
  // script-src is added only here, e.g. base + "; script-src 'self' 'sha256-a' 'sha256-b'" for two
  // hashes.
  policy += "; script-src 'self'";
  for (const std::string& hash : context.script_hashes) {
    policy += ' ';
    policy += hash;
  }
  return policy;
}

std::optional<ServedAsset> serve_app_asset(const AppContext& context, std::string_view path) {
  if (context.assets == nullptr) return std::nullopt;
  const EmbeddedAsset* asset = find_embedded_asset(*context.assets, path);
  if (asset == nullptr) return std::nullopt;
  Result<std::string> body = decompress_asset(*asset);
  // A damaged asset is answered as none; the decompression error text is dropped.
  if (!body) return std::nullopt;
  ServedAsset served{std::string(asset->content_type), std::move(body).value(), {}};
  // The found asset's own path is compared, so a request for "/" resolves to "/index.html" and
  // gets the header too.
  if (asset->path == "/index.html") {
    served.headers.emplace_back("Content-Security-Policy", page_security_policy(context));
  }
  return served;
}

}  // namespace keyfold
