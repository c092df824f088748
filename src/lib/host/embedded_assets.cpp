/*
 * Holds the process's registered asset table and looks up and Brotli-decodes its entries.
 */
#include "lib/host/embedded_assets.h"

#include <brotli/decode.h>

namespace keyfold {
namespace {

// A single unguarded pointer: registration must happen before any read.
const EmbeddedAssetTable* registered_table = nullptr;

}  // namespace

void register_embedded_assets(const EmbeddedAssetTable* table) { registered_table = table; }

const EmbeddedAssetTable* registered_embedded_assets() { return registered_table; }

const EmbeddedAsset* find_embedded_asset(const EmbeddedAssetTable& table, std::string_view path) {
  // "/" is an alias of the page.
  if (path == "/") path = "/index.html";
  // Linear search; the first entry with an equal path wins.
  for (const EmbeddedAsset& asset : table.assets) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  // The buffer is sized from the recorded size; decoded enters as its capacity and leaves as the
  // bytes written.
  std::string plain(asset.size, '\0');
  std::size_t decoded = plain.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.compressed.size(), reinterpret_cast<const std::uint8_t*>(asset.compressed.data()), &decoded,
      reinterpret_cast<std::uint8_t*>(plain.data()));
  // A stream that decodes to a different length than recorded also counts as damaged.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) {
    return fail("The embedded file " + std::string(asset.path) + " is damaged.");
  }
  return plain;
}

}  // namespace keyfold
