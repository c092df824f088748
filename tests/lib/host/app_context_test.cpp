/*
 * Checks the application context: its fixed identity, window and security-policy values, and how
 * serve_app_asset answers paths from the embedded asset table. A page is served with a
 * Content-Security-Policy header whose script source carries the SHA-256 hash of the script; the
 * test recomputes that hash from the served script body. Assets are kept compressed in the table
 * and unpacked by decompress_asset.
 */
#include "lib/host/app_context.h"

#include <gtest/gtest.h>

#include "common/base64.h"
#include "common/sha256.h"

namespace keyfold {
namespace {

// The lib tests link the shell test's page, embedded by the same tool as the program's.
const EmbeddedAssetTable& test_page() {
  const EmbeddedAssetTable* table = registered_embedded_assets();
  EXPECT_NE(table, nullptr);
  return *table;
}

TEST(AppContext, IdentityWindowAndPolicy) {
  // The fixed fields need no asset table, so none is passed.
  const AppContext app = build_app_context(nullptr);
  EXPECT_EQ(app.product_name, "Keyfold");
  EXPECT_EQ(app.version, "0.2.3");
  EXPECT_EQ(app.identifier, "app.keyfold.Keyfold");
  EXPECT_EQ(app.package_name, "keyfold");
  EXPECT_EQ(app.package_description, "Private offline booking notebook");
  EXPECT_EQ(app.shell.window.title, "Keyfold");
  EXPECT_EQ(app.shell.window.width, 1320);
  EXPECT_EQ(app.shell.window.height, 860);
  EXPECT_EQ(app.shell.window.min_width, 960);
  EXPECT_EQ(app.shell.window.min_height, 640);
  // The background is compared byte by byte in red, green, blue, alpha order.
  const std::uint8_t background[4] = {247, 248, 245, 255};
  EXPECT_TRUE(std::equal(std::begin(background), std::end(background), app.shell.window.background_rgba));
  EXPECT_EQ(app.shell.start_uri, "keyfold://app/index.html");
  EXPECT_EQ(app.content_security_policy,
            "default-src 'self'; connect-src 'none'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "font-src 'self'");
  // With no page to hash, the policy allows scripts only from the app's own origin.
  EXPECT_EQ(page_security_policy(app), app.content_security_policy + "; script-src 'self'");
}

TEST(AppContext, PageCarriesThePolicyWithTheHashOfTheScriptItLoads) {
  const AppContext app = build_app_context(&test_page());
  std::optional<ServedAsset> page = serve_app_asset(app, "/index.html");
  std::optional<ServedAsset> script = serve_app_asset(app, "/assets/page.js");
  ASSERT_TRUE(page && script);
  EXPECT_EQ(page->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
  EXPECT_NE(page->body.find("<title>Keyfold shell test</title>"), std::string::npos);
  // Only the page carries the policy header; the script is served with none.
  EXPECT_TRUE(script->headers.empty());

  // The hash source is base64 of the raw 32-byte digest, quoted as 'sha256-…'. It must match the
  // script actually served, so any change to the script changes the page header.
  const Sha256Digest digest = sha256(script->body);
  const std::string hash =
      "'sha256-" + encode_base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) + "'";
  ASSERT_EQ(page->headers.size(), 1u);
  EXPECT_EQ(page->headers[0].first, "Content-Security-Policy");
  EXPECT_EQ(page->headers[0].second, app.content_security_policy + "; script-src 'self' " + hash);

  // "/" is the page too; anything else is not served.
  std::optional<ServedAsset> root = serve_app_asset(app, "/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->body, page->body);
  // An unknown file, a folder name, a path without the leading slash, a path climbing out with
  // "..", and the empty path all answer nothing.
  for (const char* path : {"/missing.js", "/assets", "index.html", "/../index.html", ""}) {
    EXPECT_FALSE(serve_app_asset(app, path)) << path;
  }
}

TEST(AppContext, AssetsAreStoredCompressed) {
  std::size_t plain = 0;
  std::size_t packed = 0;
  for (const EmbeddedAsset& asset : test_page().assets) {
    plain += asset.size;
    packed += asset.compressed.size();
    Result<std::string> body = decompress_asset(asset);
    ASSERT_TRUE(body.ok()) << asset.path;
    EXPECT_EQ(body->size(), asset.size);
  }
  // Together the packed sizes must be under half the plain sizes: 1000 plain bytes would allow at
  // most 499 packed.
  EXPECT_LT(packed * 2, plain);
  // The fields are path, content type, compressed bytes and size. These bytes cannot be unpacked,
  // so the error names the damaged path.
  const EmbeddedAsset damaged{"/x.js", "text/javascript", "not brotli at all", 40};
  Result<std::string> broken = decompress_asset(damaged);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "The embedded file /x.js is damaged.");
}

}  // namespace
}  // namespace keyfold
