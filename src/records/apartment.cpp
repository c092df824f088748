/*
 * Each apartment JSON operation is one call into the generic record code, driven by the Apartment
 * field table.
 */
#include "records/apartment.h"

#include "records/record_json.h"

namespace keyfold {

Result<Apartment> read_apartment_value(const Json& value) { return read_record<Apartment>(value); }

std::string write_apartment_json(const Apartment& apartment) { return write_record_json(apartment); }

Json apartment_to_value(const Apartment& apartment) { return record_to_value(apartment); }

// An array with one object per apartment, in the vector's order.
Json apartments_to_value(const std::vector<Apartment>& apartments) { return record_list_to_value(apartments); }

}  // namespace keyfold
