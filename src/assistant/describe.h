#pragma once

#include "common/json.h"

namespace keyfold {

inline constexpr int assistant_protocol_version = 2;
inline constexpr int assistant_schema_version = 5;

// The answer of `describe`: the actions of the action table, fixed facts of the protocol and
// whether the PDF runtime is there.
Json describe_answer(bool bundled_pdf_runtime);

}  // namespace keyfold
