#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// One file of the web interface, embedded Brotli-compressed at build time.
struct EmbeddedAsset {
  std::string_view path;          // "/index.html"
  std::string_view content_type;  // "text/html; charset=utf-8"
  std::string_view compressed;    // Brotli stream
  std::size_t size;               // bytes once decompressed
};

struct EmbeddedAssetTable {
  std::span<const EmbeddedAsset> assets;
  // 'sha256-...' sources of the scripts the page loads, for its content security policy.
  std::span<const std::string_view> script_hashes;
};

// The executable's asset table registers itself before main (a generated source linked only
// into the programs that show the page); nothing registered means no page to show.
void register_embedded_assets(const EmbeddedAssetTable* table);
const EmbeddedAssetTable* registered_embedded_assets();

// The asset served for a request path ("/" is the page itself), or null.
const EmbeddedAsset* find_embedded_asset(const EmbeddedAssetTable& table, std::string_view path);

// The asset's plain bytes.
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace keyfold
