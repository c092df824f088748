#pragma once

#include <chrono>

#include "common/result.h"
#include "common/sqlite.h"

namespace keyfold {

// How long busy and locked states are retried in all before a copy gives up.
inline constexpr std::chrono::milliseconds copy_busy_budget{5000};

// Replaces the whole "main" database of `destination` with that of `source`, page for page,
// with SQLite's online backup: 128 pages a step and a 5 ms pause between steps. When another
// connection writes to the source between steps, SQLite starts the copy over, so the result is
// the source as it stood at one moment. Busy and locked steps are retried, but for no more than
// copy_busy_budget in all (waits inside SQLite included); then the copy fails with SQLite's
// busy (or locked) text, leaving the destination as it was. Any other failure answers the
// engine's message.
Status copy_database(Connection& source, Connection& destination,
                     std::chrono::milliseconds busy_budget = copy_busy_budget);

}  // namespace keyfold
