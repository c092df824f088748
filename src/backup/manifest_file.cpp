/*
 * Reads a backup folder's manifest.json through read_regular_file_within, capped at
 * manifest_size_limit bytes.
 */
#include "backup/manifest_file.h"

#include "backup/backup_format.h"
#include "common/file_io.h"

namespace keyfold {

Result<std::string> read_manifest_file(const std::filesystem::path& folder) {
  return read_regular_file_within(folder / manifest_file_name, manifest_size_limit, manifest_too_large_message);
}

}  // namespace keyfold
