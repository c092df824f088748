/*
 * Writes a stored document's PDF out of the database to a file, either at the request's absolute
 * path or under Desktop/KeyfoldData/<year>/ with a name built from the stored snapshot.
 * export_document reads the document view and takes the year from the snapshot's arrival, then
 * picks a branch. Both branches read the PDF, refuse a symbolic link and the database file as the
 * target, write through write_file_once, and answer with the PDF's SHA-256.
 */
#include "assistant_actions/export_document.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "assistant_actions/guest_file_slug.h"
#include "assistant_actions/issued_document_view.h"
#include "assistant_actions/request_keys.h"
#include "assistant_actions/write_file_once.h"
#include "common/database_files.h"
#include "common/file_io.h"
#include "common/sha256.h"
#include "common/text.h"
#include "db/issued_documents_store.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view export_folder_name = "KeyfoldData";
constexpr std::string_view symlink_refused_message = "Refusing a symlink output file";

std::string_view as_bytes_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// True when the text is shorter than four bytes or its first four bytes end inside a character.
bool lacks_four_whole_bytes(std::string_view text) {
  if (text.size() < 4) return true;
  return text.size() > 4 && (static_cast<unsigned char>(text[4]) & 0xC0) == 0x80;
}

// The first `count` characters of valid UTF-8 text (all of it when it is shorter).
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    // Only lead bytes are counted. The loop stops at the lead byte of character count+1, so for
    // "2024-05-01" and 4 the cut falls just before the "-".
    if (seen++ == count) break;
  }
  return text.substr(0, end);
}

Result<std::string> arrival_year(const Json& booking) {
  KF_ASSIGN(const std::string arrival, require_text(booking, "arrival"));
  // Checked first so that the four bytes indexed below exist: "202" answers "Invalid arrival",
  // while "20x4-01-01" answers "Invalid year".
  if (lacks_four_whole_bytes(arrival)) return fail("Invalid arrival");
  for (std::size_t i = 0; i < 4; ++i) {
    if (arrival[i] < '0' || arrival[i] > '9') return fail("Invalid year");
  }
  return arrival.substr(0, 4);
}

// The stored PDF; a document without one, a missing row and a failed read all answer `message`.
Result<std::vector<std::uint8_t>> stored_pdf(Connection& connection, std::int64_t id, std::string_view message) {
  auto pdf = read_document_pdf(connection, id);
  if (!pdf.ok() || !pdf->has_value()) return fail(std::string(message));
  return std::move(**pdf);
}

Json export_answer(Json document, std::string path, const std::vector<std::uint8_t>& pdf) {
  Json email = key_or_null(key_or_null(document.at("snapshot"), "booking"), "email");
  Json answer = Json::object();
  answer["document"] = std::move(document);
  answer["email"] = std::move(email);
  answer["path"] = std::move(path);
  // The hash covers exactly the bytes that are written, so the caller can check the file against
  // it.
  answer["sha256"] = sha256_hex(as_bytes_text(pdf));
  return answer;
}

// Creates the folder with its missing parents (an existing one is no error) and answers its
// canonical path, every link resolved.
Result<fs::path> canonical_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(error.message());
  fs::path canonical = fs::canonical(folder, error);
  if (error) return fail(error.message());
  return canonical;
}

// Component by component, so that "KeyfoldData2" does not lie inside "KeyfoldData".
bool lies_inside(const fs::path& inner, const fs::path& outer) {
  // Each component of `outer` must match `inner` in turn. An equal path counts as inside, and an
  // `inner` that runs out first does not.
  auto outer_part = outer.begin();
  for (auto inner_part = inner.begin(); outer_part != outer.end(); ++outer_part, ++inner_part) {
    if (inner_part == inner.end() || *inner_part != *outer_part) return false;
  }
  return true;
}

Result<Json> export_to_path(Connection& connection, const Json& request, std::int64_t id, Json document) {
  KF_ASSIGN(const fs::path path, require_absolute_path(request, "path"));
  // The link test comes before any write, so a link at the target is refused and never followed;
  // the target is then checked against the connection's database file.
  if (is_symbolic_link(path)) return fail(std::string(symlink_refused_message));
  KF_TRY(refuse_database_file_target(path, connection.file_path()));
  KF_ASSIGN(const std::vector<std::uint8_t> pdf, stored_pdf(connection, id, "Document has no PDF"));
  KF_TRY(write_file_once(path, as_bytes_text(pdf)));
  return export_answer(std::move(document), path.native(), pdf);
}

Result<Json> export_to_desktop(Connection& connection, std::int64_t id, Json document, const std::string& year,
                               const EnvironmentLookup& environment) {
  const std::optional<fs::path> desktop = resolve_desktop_folder(environment);
  if (!desktop) return fail("Desktop folder unavailable");
  // Both folders are created if missing and made canonical before the comparison below, so links
  // in either have already been followed.
  KF_ASSIGN(const fs::path export_folder, canonical_folder(*desktop / export_folder_name));
  KF_ASSIGN(const fs::path year_folder, canonical_folder(export_folder / year));
  // A year folder that is a link may lead anywhere; KeyfoldData itself may be a link.
  if (!lies_inside(year_folder, export_folder)) return fail("Year folder escapes KeyfoldData");

  const Json& snapshot = document.at("snapshot");
  KF_ASSIGN(const std::string guest, require_text(key_or_null(snapshot, "booking"), "guest"));
  const std::string& kind = document.at("kind").get_ref<const std::string&>();
  KF_ASSIGN(const std::string issue_date, require_text(snapshot, "issueDate"));
  // The issue date must have four whole leading bytes even for a voucher, whose name does not use
  // it.
  if (lacks_four_whole_bytes(issue_date)) return fail("Invalid issue date");

  KF_ASSIGN(std::string name, guest_file_slug(guest));
  // With guest "Ana María", arrival 2024-07-15, id 12 and issue date 2025-01-03, an invoice is
  // named "Ana-María-invoice-2024-12-2025.pdf" and a voucher "Ana-María-voucher-2024.pdf". A
  // voucher's name has no id, so one guest's vouchers for one arrival year share a name.
  if (kind == "invoice") {
    name += "-invoice-" + year + "-" + std::to_string(id) + "-" + std::string(first_characters(issue_date, 4));
  } else {
    name += "-voucher-" + year;
  }
  name += ".pdf";
  const fs::path file = year_folder / name;

  // Read only after the name is built, so a bad guest or date is reported before a missing PDF.
  KF_ASSIGN(const std::vector<std::uint8_t> pdf,
            stored_pdf(connection, id, "Document has no PDF. Complete generation first."));
  if (is_symbolic_link(file)) return fail(std::string(symlink_refused_message));
  KF_TRY(refuse_database_file_target(file, connection.file_path()));
  KF_TRY(write_file_once(file, as_bytes_text(pdf)));
  return export_answer(std::move(document), to_display_text(file.native()), pdf);
}

}  // namespace

Result<Json> export_document(Connection& connection, const Json& request, const EnvironmentLookup& environment) {
  KF_ASSIGN(const std::int64_t id, require_id(request));
  KF_ASSIGN(Json document, read_issued_document(connection, id));
  // The year is taken before the branch, so an invalid arrival also fails an export to an explicit
  // path.
  KF_ASSIGN(const std::string year, arrival_year(key_or_null(document.at("snapshot"), "booking")));
  // A `path` key of any value picks the explicit path, and one that is not absolute fails there
  // rather than falling back to the Desktop.
  if (find_key(request, "path") != nullptr) return export_to_path(connection, request, id, std::move(document));
  return export_to_desktop(connection, id, std::move(document), year, environment);
}

Result<Json> export_document_action(Connection& connection, const Json& request) {
  return export_document(connection, request, process_environment());
}

}  // namespace keyfold
