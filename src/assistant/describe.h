#pragma once

#include <array>
#include <string_view>

#include "common/json.h"

namespace keyfold {

// The protocol's actions, in the order describe lists them.
inline constexpr std::array<std::string_view, 22> assistant_action_names = {
    "describe",           "list_apartments",        "list_pricing",          "quote",
    "create_booking",     "get_booking",            "operation_status",      "list_bookings",
    "update_reservation", "cancel_reservation",     "reactivate_reservation", "set_payment_status",
    "save_apartment",     "save_pricing_period",    "delete_pricing_period", "set_advance_percentage",
    "prepare_document",   "complete_document",      "export_document",       "export_backup",
    "inspect_backup",     "restore_backup"};

inline constexpr int assistant_protocol_version = 2;
inline constexpr int assistant_schema_version = 5;

// The answer of `describe`: fixed facts of the protocol and whether the PDF runtime is there.
Json describe_answer(bool bundled_pdf_runtime);

}  // namespace keyfold
