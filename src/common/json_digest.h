#pragma once

#include <string>

#include "common/json.h"

namespace keyfold {

// sha256_hex of the canonical text of the value (write_json), fed to the digest in pieces: a
// request that carries megabytes of text is never written out whole a second time.
std::string json_sha256_hex(const Json& value);

}  // namespace keyfold
