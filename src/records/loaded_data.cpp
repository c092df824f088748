#include "records/loaded_data.h"

#include "records/record_json.h"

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
  return write_record_json(data, estimated_size(data));
}

}  // namespace keyfold
