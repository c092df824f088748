#include "records/apartment.h"

#include "records/record_json.h"

namespace keyfold {

Result<Apartment> read_apartment_value(const Json& value) { return read_record<Apartment>(value); }

void append_apartment_json(std::string& out, const Apartment& apartment) {
  append_record_json(out, apartment);
}

std::string write_apartment_json(const Apartment& apartment) {
  std::string out;
  append_apartment_json(out, apartment);
  return out;
}

Json apartment_to_value(const Apartment& apartment) { return record_to_value(apartment); }

Json apartments_to_value(const std::vector<Apartment>& apartments) {
  Json list = Json::array();
  for (const Apartment& apartment : apartments) list.push_back(apartment_to_value(apartment));
  return list;
}

}  // namespace keyfold
