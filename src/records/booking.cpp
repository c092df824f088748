#include "records/booking.h"

#include <array>

#include "records/record_reader.h"
#include "records/record_text.h"

namespace keyfold {
namespace {

constexpr std::array<FieldSchema, 19> booking_fields = {{
    {"id", FieldKind::optional_integer, WhenAbsent::none},
    {"apartmentId", FieldKind::integer, WhenAbsent::required},
    {"guest", FieldKind::text, WhenAbsent::required},
    {"email", FieldKind::text, WhenAbsent::required},
    {"phone", FieldKind::text, WhenAbsent::required},
    {"country", FieldKind::text, WhenAbsent::required},
    {"source", FieldKind::text, WhenAbsent::required},
    {"arrival", FieldKind::text, WhenAbsent::required},
    {"departure", FieldKind::text, WhenAbsent::required},
    {"adults", FieldKind::integer, WhenAbsent::required},
    {"children", FieldKind::integer, WhenAbsent::required},
    {"totalCents", FieldKind::integer, WhenAbsent::required},
    {"depositCents", FieldKind::integer, WhenAbsent::required},
    {"depositPaid", FieldKind::boolean, WhenAbsent::required},
    {"balancePaid", FieldKind::boolean, WhenAbsent::required},
    {"currency", FieldKind::text, WhenAbsent::required},
    {"notes", FieldKind::text, WhenAbsent::required},
    {"cancelled", FieldKind::boolean, WhenAbsent::required},
    {"pricingSnapshot", FieldKind::optional_text, WhenAbsent::none_at_end},
}};

constexpr RecordSchema booking_schema{"struct Booking", "struct Booking with 19 elements", booking_fields};

}  // namespace

Result<Booking> read_booking_value(const Json& value) {
  KF_ASSIGN(RecordValues v, read_record_value(value, booking_schema));
  Booking b;
  b.id = take_optional_integer(v[0]);
  b.apartment_id = take_integer(v[1]);
  b.guest = take_text(v[2]);
  b.email = take_text(v[3]);
  b.phone = take_text(v[4]);
  b.country = take_text(v[5]);
  b.source = take_text(v[6]);
  b.arrival = take_text(v[7]);
  b.departure = take_text(v[8]);
  b.adults = take_integer(v[9]);
  b.children = take_integer(v[10]);
  b.total_cents = take_integer(v[11]);
  b.deposit_cents = take_integer(v[12]);
  b.deposit_paid = take_boolean(v[13]);
  b.balance_paid = take_boolean(v[14]);
  b.currency = take_text(v[15]);
  b.notes = take_text(v[16]);
  b.cancelled = take_boolean(v[17]);
  b.pricing_snapshot = take_optional_text(v[18]);
  return b;
}

void append_booking_json(std::string& out, const Booking& b) {
  out.push_back('{');
  append_record_key(out, "id", true);
  append_optional_integer_text(out, b.id);
  append_record_key(out, "apartmentId");
  append_integer_text(out, b.apartment_id);
  append_record_key(out, "guest");
  append_json_string(out, b.guest);
  append_record_key(out, "email");
  append_json_string(out, b.email);
  append_record_key(out, "phone");
  append_json_string(out, b.phone);
  append_record_key(out, "country");
  append_json_string(out, b.country);
  append_record_key(out, "source");
  append_json_string(out, b.source);
  append_record_key(out, "arrival");
  append_json_string(out, b.arrival);
  append_record_key(out, "departure");
  append_json_string(out, b.departure);
  append_record_key(out, "adults");
  append_integer_text(out, b.adults);
  append_record_key(out, "children");
  append_integer_text(out, b.children);
  append_record_key(out, "totalCents");
  append_integer_text(out, b.total_cents);
  append_record_key(out, "depositCents");
  append_integer_text(out, b.deposit_cents);
  append_record_key(out, "depositPaid");
  append_boolean_text(out, b.deposit_paid);
  append_record_key(out, "balancePaid");
  append_boolean_text(out, b.balance_paid);
  append_record_key(out, "currency");
  append_json_string(out, b.currency);
  append_record_key(out, "notes");
  append_json_string(out, b.notes);
  append_record_key(out, "cancelled");
  append_boolean_text(out, b.cancelled);
  append_record_key(out, "pricingSnapshot");
  append_optional_string_text(out, b.pricing_snapshot);
  out.push_back('}');
}

std::string write_booking_json(const Booking& booking) {
  std::string out;
  out.reserve(320 + booking.guest.size() + booking.notes.size() +
              (booking.pricing_snapshot ? booking.pricing_snapshot->size() + 64 : 0));
  append_booking_json(out, booking);
  return out;
}

Json booking_to_value(const Booking& b) {
  Json value = Json::object();
  value["id"] = optional_to_json(b.id);
  value["apartmentId"] = b.apartment_id;
  value["guest"] = b.guest;
  value["email"] = b.email;
  value["phone"] = b.phone;
  value["country"] = b.country;
  value["source"] = b.source;
  value["arrival"] = b.arrival;
  value["departure"] = b.departure;
  value["adults"] = b.adults;
  value["children"] = b.children;
  value["totalCents"] = b.total_cents;
  value["depositCents"] = b.deposit_cents;
  value["depositPaid"] = b.deposit_paid;
  value["balancePaid"] = b.balance_paid;
  value["currency"] = b.currency;
  value["notes"] = b.notes;
  value["cancelled"] = b.cancelled;
  value["pricingSnapshot"] = optional_to_json(b.pricing_snapshot);
  return value;
}

Json bookings_to_value(const std::vector<Booking>& bookings) {
  Json list = Json::array();
  for (const Booking& booking : bookings) list.push_back(booking_to_value(booking));
  return list;
}

}  // namespace keyfold
