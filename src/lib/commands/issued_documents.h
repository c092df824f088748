#pragma once

// Issued vouchers and invoices: at most one per reservation and kind, kept with the snapshot
// they were rendered from and, once completed, their PDF. An invoice's PDF never changes once
// stored; a voucher may be replaced, and every replaced version is archived first. The assistant
// process writes the same rows through its own connection, so the read-then-write steps run in
// one BEGIN IMMEDIATE transaction.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"
#include "lib/commands/pdf_header.h"

namespace keyfold {

class DatabaseState;

inline constexpr std::string_view invalid_document_kind_message = "Invalid document kind";
inline constexpr std::string_view invoice_cannot_be_replaced_message = "Issued invoices cannot be replaced.";

// The stored version of one issued document.
struct PreparedDocument {
  std::int64_t id = 0;
  std::string snapshot;                              // the snapshot's JSON text, as stored
  std::optional<std::vector<std::uint8_t>> bytes;  // none until the document is completed
};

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
