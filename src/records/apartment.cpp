#include "records/apartment.h"

#include <array>

#include "records/record_reader.h"
#include "records/record_text.h"

namespace keyfold {
namespace {

constexpr std::array<FieldSchema, 8> apartment_fields = {{
    {"id", FieldKind::optional_integer, WhenAbsent::none},
    {"name", FieldKind::text, WhenAbsent::required},
    {"adults", FieldKind::integer, WhenAbsent::required},
    {"children", FieldKind::integer, WhenAbsent::required},
    {"color", FieldKind::text, WhenAbsent::required},
    {"archived", FieldKind::boolean, WhenAbsent::required},
    {"defaultAdults", FieldKind::optional_integer, WhenAbsent::none_at_end},
    {"defaultChildren", FieldKind::optional_integer, WhenAbsent::none_at_end},
}};

constexpr RecordSchema apartment_schema{"struct Apartment", "struct Apartment with 8 elements",
                                        apartment_fields};

}  // namespace

Result<Apartment> read_apartment_value(const Json& value) {
  KF_ASSIGN(RecordValues v, read_record_value(value, apartment_schema));
  Apartment a;
  a.id = take_optional_integer(v[0]);
  a.name = take_text(v[1]);
  a.adults = take_integer(v[2]);
  a.children = take_integer(v[3]);
  a.color = take_text(v[4]);
  a.archived = take_boolean(v[5]);
  a.default_adults = take_optional_integer(v[6]);
  a.default_children = take_optional_integer(v[7]);
  return a;
}

void append_apartment_json(std::string& out, const Apartment& a) {
  out.push_back('{');
  append_record_key(out, "id", true);
  append_optional_integer_text(out, a.id);
  append_record_key(out, "name");
  append_json_string(out, a.name);
  append_record_key(out, "adults");
  append_integer_text(out, a.adults);
  append_record_key(out, "children");
  append_integer_text(out, a.children);
  append_record_key(out, "color");
  append_json_string(out, a.color);
  append_record_key(out, "archived");
  append_boolean_text(out, a.archived);
  append_record_key(out, "defaultAdults");
  append_optional_integer_text(out, a.default_adults);
  append_record_key(out, "defaultChildren");
  append_optional_integer_text(out, a.default_children);
  out.push_back('}');
}

std::string write_apartment_json(const Apartment& apartment) {
  std::string out;
  append_apartment_json(out, apartment);
  return out;
}

Json apartment_to_value(const Apartment& a) {
  Json value = Json::object();
  value["id"] = optional_to_json(a.id);
  value["name"] = a.name;
  value["adults"] = a.adults;
  value["children"] = a.children;
  value["color"] = a.color;
  value["archived"] = a.archived;
  value["defaultAdults"] = optional_to_json(a.default_adults);
  value["defaultChildren"] = optional_to_json(a.default_children);
  return value;
}

Json apartments_to_value(const std::vector<Apartment>& apartments) {
  Json list = Json::array();
  for (const Apartment& apartment : apartments) list.push_back(apartment_to_value(apartment));
  return list;
}

}  // namespace keyfold
