#include "assistant_actions/backup_actions.h"

#include <filesystem>
#include <string>

#include "assistant_actions/request_checks.h"
#include "assistant_actions/request_keys.h"
#include "assistant_actions/write_file_once.h"
#include "backup/build_backup_zip.h"
#include "backup/commit_watch.h"
#include "backup/load_backup_folder.h"
#include "backup/manifest_file.h"
#include "backup/replace_live_data.h"
#include "common/database_files.h"
#include "common/sha256.h"
#include "db/load_all.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

// The digest of the folder's manifest.json as it lies on disk; only a regular file of a
// manifest's size is read.
Result<std::string> manifest_hash(const fs::path& folder) {
  KF_ASSIGN(const std::string manifest, read_manifest_file(folder));
  return sha256_hex(manifest);
}

// The caller's digest, sent back from inspect_backup, against the one computed now.
Status require_same_digest(const Json& request, std::string_view key, const std::string& current) {
  return require_unchanged(key_or_null(request, key), Json(current));
}

}  // namespace

Result<Json> export_backup_action(Connection& connection, const Json& request) {
  KF_ASSIGN(const fs::path path, require_absolute_path(request, "path"));
  KF_TRY(refuse_database_file_target(path, connection.file_path()));
  KF_ASSIGN(const std::string archive, build_backup_zip(connection));
  KF_TRY(write_file_once(path, archive));
  return Json{{"path", key_or_null(request, "path")}};
}

Result<Json> inspect_backup_action(Connection& connection, const Json& request) {
  KF_ASSIGN(const fs::path folder, require_absolute_path(request, "folder"));
  KF_ASSIGN(Connection backup, load_backup_folder(connection, folder));
  KF_ASSIGN(const std::string manifest_digest, manifest_hash(folder));
  KF_ASSIGN(const std::string current, build_backup_zip(connection));
  KF_ASSIGN(const LoadedData content, load_all(backup, ""));
  return Json{{"apartments", content.apartments.size()},
              {"currentDataHash", sha256_hex(current)},
              {"folder", key_or_null(request, "folder")},
              {"manifestHash", manifest_digest},
              {"reservations", content.bookings.size()}};
}

Result<Json> restore_backup_action(Connection& connection, const Json& request) {
  if (!key_is_true(request, "confirmReplaceAll")) return fail(std::string(restore_confirmation_required_message));
  KF_ASSIGN(const fs::path folder, require_absolute_path(request, "folder"));
  // Another process may commit while this restore runs: the watch starts before the one archive
  // that serves both as the digest's source and as the safety file.
  KF_ASSIGN(const CommitWatch watch, CommitWatch::start(connection));
  KF_ASSIGN(const std::string current, build_backup_zip(connection));
  KF_TRY(require_same_digest(request, "currentDataHash", sha256_hex(current)));
  KF_ASSIGN(const std::string manifest_digest, manifest_hash(folder));
  KF_TRY(require_same_digest(request, "manifestHash", manifest_digest));
  KF_ASSIGN(Connection validated, load_backup_folder(connection, folder));
  KF_ASSIGN(const fs::path safety_path, require_absolute_path(request, "safetyPath"));
  KF_TRY(refuse_database_file_target(safety_path, connection.file_path()));
  KF_TRY(write_file_once(safety_path, current));
  // A change committed since the archive was built would be overwritten and missing from the
  // safety file: replace nothing then; the complete safety file stays.
  KF_TRY(replace_live_data(connection, validated, watch, data_changed_message));
  return Json{{"restored", true}, {"safetyPath", key_or_null(request, "safetyPath")}};
}

}  // namespace keyfold
