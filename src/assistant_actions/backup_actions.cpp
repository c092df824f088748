#include "assistant_actions/backup_actions.h"

#include <filesystem>
#include <string>

#include "assistant_actions/request_checks.h"
#include "assistant_actions/request_keys.h"
#include "assistant_actions/write_file_once.h"
#include "backup/build_backup_zip.h"
#include "backup/load_backup_folder.h"
#include "backup/manifest_file.h"
#include "backup/restore_with_safety_file.h"
#include "common/database_files.h"
#include "common/sha256.h"
#include "db/load_all.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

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
  // Read once: the digest answered is of the very manifest that was validated.
  KF_ASSIGN(const std::string manifest, read_manifest_file(folder));
  KF_ASSIGN(Connection backup, load_backup_folder(connection, folder, manifest));
  KF_ASSIGN(const std::string current, build_backup_zip(connection));
  KF_ASSIGN(const LoadedData content, load_all(backup, ""));
  return Json{{"apartments", content.apartments.size()},
              {"currentDataHash", sha256_hex(current)},
              {"folder", key_or_null(request, "folder")},
              {"manifestHash", sha256_hex(manifest)},
              {"reservations", content.bookings.size()}};
}

Result<Json> restore_backup_action(Connection& connection, const Json& request) {
  if (!key_is_true(request, "confirmReplaceAll")) return fail(std::string(restore_confirmation_required_message));
  KF_ASSIGN(const fs::path folder, require_absolute_path(request, "folder"));
  fs::path safety_path;
  RestoreSteps steps;
  // The one archive of the live data is the digest's source and the safety file.
  steps.validated_backup = [&](const std::string& current) -> Result<Connection> {
    KF_TRY(require_same_digest(request, "currentDataHash", sha256_hex(current)));
    // Read once: the manifest whose digest is compared is the one validated, so a folder
    // changed since inspect_backup answers the digest's message and replaces nothing.
    KF_ASSIGN(const std::string manifest, read_manifest_file(folder));
    KF_TRY(require_same_digest(request, "manifestHash", sha256_hex(manifest)));
    KF_ASSIGN(Connection validated, load_backup_folder(connection, folder, manifest));
    KF_ASSIGN(safety_path, require_absolute_path(request, "safetyPath"));
    KF_TRY(refuse_database_file_target(safety_path, connection.file_path()));
    return validated;
  };
  steps.write_safety_file = [&](const std::string& current) { return write_file_once(safety_path, current); };
  steps.stale_message = data_changed_message;
  KF_TRY(restore_with_safety_file(connection, steps));
  return Json{{"restored", true}, {"safetyPath", key_or_null(request, "safetyPath")}};
}

}  // namespace keyfold
