#include "records/loaded_data.h"

#include "common/json.h"
#include "records/record_text.h"

namespace keyfold {
namespace {

// Room for a booking's keys, numbers and flags; its texts are counted on top.
constexpr std::size_t booking_overhead = 320;
constexpr std::size_t apartment_overhead = 144;

std::size_t estimated_size(const LoadedData& data) {
  std::size_t size = 64 + data.database_path.size();
  for (const Apartment& a : data.apartments) size += apartment_overhead + a.name.size() + a.color.size();
  for (const Booking& b : data.bookings) {
    size += booking_overhead + b.guest.size() + b.email.size() + b.phone.size() + b.country.size() +
            b.source.size() + b.arrival.size() + b.departure.size() + b.currency.size() + b.notes.size();
    // A saved quote is itself JSON text inside a string: its quotation marks gain a backslash.
    if (b.pricing_snapshot) size += b.pricing_snapshot->size() + b.pricing_snapshot->size() / 4;
  }
  return size;
}

}  // namespace

std::string write_loaded_data_json(const LoadedData& data) {
  std::string out;
  out.reserve(estimated_size(data));
  out.push_back('{');
  append_record_key(out, "apartments", true);
  out.push_back('[');
  for (std::size_t i = 0; i < data.apartments.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_apartment_json(out, data.apartments[i]);
  }
  out.push_back(']');
  append_record_key(out, "bookings");
  out.push_back('[');
  for (std::size_t i = 0; i < data.bookings.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_booking_json(out, data.bookings[i]);
  }
  out.push_back(']');
  append_record_key(out, "databasePath");
  append_json_string(out, data.database_path);
  out.push_back('}');
  return out;
}

}  // namespace keyfold
