#include "assistant_actions/document_mutations.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "assistant_actions/find_booking_value.h"
#include "assistant_actions/issued_document_view.h"
#include "assistant_actions/request_checks.h"
#include "assistant_actions/request_keys.h"
#include "common/base64.h"
#include "common/facility_texts.h"
#include "common/text.h"
#include "db/document_settings_store.h"
#include "db/issued_documents_store.h"
#include "db/store_queries.h"

namespace keyfold {
namespace {

// The settings without which no new document is issued, tested in this order.
constexpr std::array<std::string_view, 2> required_settings = {"Owner name", "Property address"};

// The assistant's own PDF rule, stricter than the window's: the full "%PDF-" and a size limit
// that keeps the Base64 text inside the request limit.
constexpr std::size_t largest_pdf = 10'000'000;
constexpr std::string_view pdf_start = "%PDF-";

bool is_acceptable_pdf(std::string_view bytes) { return bytes.size() <= largest_pdf && bytes.starts_with(pdf_start); }

bool is_blank_text(const Json& value) {
  return !value.is_string() || trim_white_space(value.get_ref<const std::string&>()).empty();
}

Result<Json> read_template(Connection& connection) {
  const std::optional<std::string> settings = find_document_settings(connection);
  if (!settings) return fail("Complete Document settings in Keyfold first");
  KF_ASSIGN(Json document_template, parse_json(*settings));
  for (const std::string_view key : required_settings) {
    if (is_blank_text(key_or_null(document_template, key))) {
      return fail("Complete " + std::string(key) + " in Document settings");
    }
  }
  return document_template;
}

Result<std::string> apartment_name(Connection& connection, const Json& booking) {
  const std::optional<std::int64_t> apartment_id = json_as_i64(key_or_null(booking, "apartmentId"));
  if (!apartment_id) return fail("Invalid apartment");
  KF_ASSIGN(std::optional<std::string> name, fetch_apartment_name(connection, *apartment_id));
  if (!name) return fail(std::string(facility_texts::query_returned_no_rows));
  return std::move(*name);
}

// A voucher that asks for a deposit names the day it is due.
Status check_advance_due_date(const Json& booking, const Json& details) {
  const std::optional<std::int64_t> deposit = json_as_i64(key_or_null(booking, "depositCents"));
  if (!deposit || *deposit < 1) return success();
  KF_ASSIGN(const std::string due, require_text(details, "advanceDueDate"));
  return check_iso_date(due);
}

// The snapshot of a new document, or of a regenerated voucher before it takes the stored issue
// date: the reservation and the settings as they are now.
Result<Json> build_snapshot(Connection& connection, const Json& request, std::int64_t booking_id,
                            std::string_view kind) {
  KF_ASSIGN(Json booking, find_booking_value(connection, booking_id));
  KF_TRY(require_unchanged(key_or_null(request, "expected"), booking));
  if (key_is_true(booking, "cancelled")) return fail("Cannot issue new documents for a cancelled reservation");
  KF_ASSIGN(Json document_template, read_template(connection));
  KF_ASSIGN(const std::string issue_date, require_text(request, "issueDate"));
  KF_TRY(check_iso_date(issue_date));
  // Stored as sent, whatever JSON it is.
  const Json* sent_details = find_key(request, "details");
  Json details = sent_details != nullptr ? *sent_details : Json::object();
  if (kind == "voucher") KF_TRY(check_advance_due_date(booking, details));
  KF_ASSIGN(std::string apartment, apartment_name(connection, booking));

  Json snapshot = Json::object();
  snapshot["apartment"] = std::move(apartment);
  snapshot["booking"] = std::move(booking);
  snapshot["details"] = std::move(details);
  snapshot["issueDate"] = issue_date;
  snapshot["template"] = std::move(document_template);
  return snapshot;
}

// The snapshot a completion stores: the one sent for a regenerated voucher, after its checks,
// else the stored one.
Result<Json> completed_snapshot(Connection& connection, const Json& request, const Json& view) {
  const Json* render = find_key(request, "renderSnapshot");
  const Json& stored = view.at("snapshot");
  if (render == nullptr) return stored;
  if (view.at("kind") != "voucher") return fail("Only vouchers may be regenerated");
  const std::optional<std::int64_t> booking_id = json_as_i64(key_or_null(key_or_null(stored, "booking"), "id"));
  if (!booking_id) return fail("Invalid snapshot");
  KF_ASSIGN(const Json booking, find_booking_value(connection, *booking_id));
  KF_TRY(require_unchanged(key_or_null(*render, "booking"), booking));
  if (!json_deep_equal(key_or_null(*render, "issueDate"), key_or_null(stored, "issueDate"))) {
    return fail("Preserve original issue date");
  }
  return *render;
}

}  // namespace

Result<Json> prepare_document_action(Connection& connection, const Json& request) {
  KF_ASSIGN(const std::int64_t booking_id, require_id(request));
  KF_ASSIGN(const std::string kind, require_text(request, "kind"));
  if (kind != "invoice" && kind != "voucher") return fail("Invalid document kind");

  KF_ASSIGN(const std::optional<std::int64_t> existing, find_issued_document_id(connection, booking_id, kind));
  if (existing) {
    KF_ASSIGN(Json view, read_issued_document(connection, *existing));
    // An existing document is answered as stored; only a voucher is ever regenerated.
    if (kind != "voucher" || !key_is_true(request, "regenerate")) return view;
    KF_ASSIGN(Json render, build_snapshot(connection, request, booking_id, kind));
    // The regenerated voucher keeps the day it was first issued, as stored (null when absent).
    render["issueDate"] = key_or_null(view.at("snapshot"), "issueDate");
    view["renderSnapshot"] = std::move(render);
    return view;
  }

  KF_ASSIGN(const Json snapshot, build_snapshot(connection, request, booking_id, kind));
  KF_ASSIGN(const std::int64_t id, insert_issued_document(connection, booking_id, kind, write_json(snapshot)));
  return read_issued_document(connection, id);
}

Result<Json> complete_document_action(Connection& connection, const Json& request) {
  KF_ASSIGN(const std::int64_t id, require_id(request));
  KF_ASSIGN(const Json view, read_issued_document(connection, id));
  // The caller must have read what is stored now, before anything about its PDF counts.
  KF_TRY(require_unchanged(key_or_null(request, "token"), view.at("token")));
  std::string pdf;
  {
    KF_ASSIGN(const std::string_view pdf_base64, require_text_view(request, "pdfBase64"));
    KF_ASSIGN(pdf, decode_base64(pdf_base64));
  }
  if (!is_acceptable_pdf(pdf)) return fail("Invalid PDF or PDF too large");
  if (view.at("kind") == "invoice" && view.at("hasPdf") == true) return fail("Issued invoice is immutable");

  KF_ASSIGN(const Json snapshot, completed_snapshot(connection, request, view));
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size());
  KF_TRY(store_document_version(connection, id, write_json(snapshot), bytes));
  // The PDF is in the database now; the answer reads it back.
  std::string().swap(pdf);
  return read_issued_document(connection, id);
}

}  // namespace keyfold
