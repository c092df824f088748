#include "records/create.h"

#include <array>

#include "records/record_reader.h"
#include "records/record_text.h"

namespace keyfold {
namespace {

constexpr std::array<FieldSchema, 8> create_fields = {{
    {"requestId", FieldKind::text, WhenAbsent::required},
    {"apartmentId", FieldKind::integer, WhenAbsent::required},
    {"guest", FieldKind::text, WhenAbsent::required},
    {"email", FieldKind::text, WhenAbsent::required},
    {"arrival", FieldKind::text, WhenAbsent::required},
    {"departure", FieldKind::text, WhenAbsent::required},
    {"adults", FieldKind::optional_integer, WhenAbsent::none_at_end},
    {"children", FieldKind::optional_integer, WhenAbsent::none_at_end},
}};

constexpr RecordSchema create_schema{"struct Create", "struct Create with 8 elements", create_fields,
                                     /*refuses_unknown_keys=*/true};

}  // namespace

Result<Create> read_create_value(const Json& value) {
  KF_ASSIGN(RecordValues v, read_record_value(value, create_schema));
  Create create;
  create.request_id = take_text(v[0]);
  create.apartment_id = take_integer(v[1]);
  create.guest = take_text(v[2]);
  create.email = take_text(v[3]);
  create.arrival = take_text(v[4]);
  create.departure = take_text(v[5]);
  create.adults = take_optional_integer(v[6]);
  create.children = take_optional_integer(v[7]);
  return create;
}

std::string fingerprint_create(const Create& create) {
  std::string out;
  out.push_back('{');
  append_record_key(out, "requestId", true);
  append_json_string(out, create.request_id);
  append_record_key(out, "apartmentId");
  append_integer_text(out, create.apartment_id);
  append_record_key(out, "guest");
  append_json_string(out, create.guest);
  append_record_key(out, "email");
  append_json_string(out, create.email);
  append_record_key(out, "arrival");
  append_json_string(out, create.arrival);
  append_record_key(out, "departure");
  append_json_string(out, create.departure);
  append_record_key(out, "adults");
  append_optional_integer_text(out, create.adults);
  append_record_key(out, "children");
  append_optional_integer_text(out, create.children);
  out.push_back('}');
  return out;
}

}  // namespace keyfold
