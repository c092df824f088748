/*
 * Reads creation requests and writes their fingerprints through the generic code driven by the
 * Create table.
 */
#include "records/create.h"

#include "records/record_json.h"

namespace keyfold {

Result<Create> read_create_value(const Json& value) { return read_record<Create>(value); }

std::string fingerprint_create(const Create& create) { return write_record_json(create); }

}  // namespace keyfold
