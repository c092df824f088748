#pragma once

// The document settings: one JSON text, stored exactly as the interface last sent it.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// Creates the settings table when missing and answers the stored text, or "{}" when there is no
// row or it cannot be read (not text, not UTF-8).
Result<std::string> read_document_settings(Connection& db);

// The stored text; none when there is no row or it cannot be read. Creates nothing.
std::optional<std::string> find_document_settings(Connection& db);

// Stores the text as given. The table is created by the first read, not here: saving before it
// fails with the engine's "no such table" text.
Status save_document_settings(Connection& db, std::string_view value);

}  // namespace keyfold
