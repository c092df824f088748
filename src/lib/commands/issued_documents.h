#pragma once

// The bridge's commands for issued vouchers and invoices: the checks of what the page sends and
// the lock, then the issued-documents store.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "db/issued_documents_store.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"
#include "lib/commands/pdf_header.h"

namespace keyfold {

class DatabaseState;

inline constexpr std::string_view invalid_document_kind_message = "Invalid document kind";

// {"bytes":[37,80,...] or null,"id":7,"snapshot":"{...}"}: compact, keys in byte order, the
// snapshot as a JSON string.
std::string write_prepared_document_json(const PreparedDocument& document);

// Creates the row for the reservation and kind unless there is one (the first snapshot stays),
// and answers the stored version. The kind and the snapshot are checked before the lock.
Result<PreparedDocument> prepare_document(DatabaseState& state, std::int64_t booking_id, std::string_view kind,
                                          std::string_view snapshot);

// Replaces a voucher's snapshot and PDF, archiving the version it replaces when that one has a
// PDF; refuses an invoice. Answers the bytes now stored.
Result<std::vector<std::uint8_t>> complete_voucher(DatabaseState& state, std::int64_t id, std::string_view snapshot,
                                                   std::span<const std::uint8_t> bytes);

// Stores the PDF of a document that has none yet and answers the PDF now stored, which is the
// first one ever stored for the row: a later call keeps it and discards its own bytes.
Result<std::vector<std::uint8_t>> complete_document(DatabaseState& state, std::int64_t id,
                                                    std::span<const std::uint8_t> bytes);

// The bridge's bodies (rows document_prepare, voucher_complete, document_complete).
Result<ReplyValue> document_prepare_command(const CommandCall& call);
Result<ReplyValue> voucher_complete_command(const CommandCall& call);
Result<ReplyValue> document_complete_command(const CommandCall& call);

}  // namespace keyfold
