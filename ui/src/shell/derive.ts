// What the shell shows, worked out afresh from the loaded records at every drawing. Every
// list keeps the load order of the records it comes from.
import { month_overlap, new_booking, outstanding_cents, received_cents } from '../arithmetic/booking';
import { add_months } from '../arithmetic/dates';
import { default_guest_counts, type Apartment, type Booking } from '../records';

export interface ListFilters {
  search: string;
  year: string; // "all" or a four-digit year
  apartment: string; // "all" or an apartment id as decimal text
}

export function apartments_in_use(apartments: Apartment[]): Apartment[] {
  return apartments.filter((apartment) => !apartment.archived);
}

export function reservations_in_use(bookings: Booking[]): Booking[] {
  return bookings.filter((booking) => !booking.cancelled);
}

export function find_apartment(apartments: Apartment[], id: number): Apartment | undefined {
  return apartments.find((apartment) => apartment.id === id);
}

export interface CalendarStats {
  reservations: number;
  nights: number;
  value: number;
  outstanding: number;
}

/** The statistics of the stays that touch the month (cancelled ones never do). */
export function calendar_stats(bookings: Booking[], month: string): CalendarStats {
  const next = add_months(month, 1);
  const stats: CalendarStats = { reservations: 0, nights: 0, value: 0, outstanding: 0 };
  for (const booking of bookings) {
    const overlap = month_overlap(booking, month, next);
    if (!overlap) continue;
    stats.reservations += 1;
    stats.nights += overlap.length;
    stats.value += booking.totalCents;
    stats.outstanding += outstanding_cents(booking);
  }
  return stats;
}

/** Today's year and every arrival year, each once, newest first. */
export function years_list(bookings: Booking[], today: string): string[] {
  const years = new Set([today.slice(0, 4)]);
  for (const booking of bookings) years.add(booking.arrival.slice(0, 4));
  return [...years].sort().reverse();
}

export function search_words(text: string): string[] {
  return text.trim().toLowerCase().split(/\s+/).filter((word) => word !== '');
}

/** The test of the filters, with the search words and the apartment names worked out once for a whole list. */
export function filters_test(filters: ListFilters, apartments: Apartment[]): (booking: Booking) => boolean {
  const year_prefix = `${filters.year}-`;
  const words = search_words(filters.search);
  const names = new Map<number | null, string>();
  for (const apartment of apartments) if (!names.has(apartment.id)) names.set(apartment.id, apartment.name);
  return (booking) => {
    if (filters.year !== 'all' && !booking.arrival.startsWith(year_prefix)) return false;
    if (filters.apartment !== 'all' && filters.apartment !== String(booking.apartmentId)) return false;
    if (words.length === 0) return true;
    const haystack = [booking.guest, booking.email, booking.source, names.get(booking.apartmentId) ?? ''].join(' ').toLowerCase();
    return words.every((word) => haystack.includes(word));
  };
}

export function reservations_list(
  bookings: Booking[],
  apartments: Apartment[],
  filters: ListFilters,
  show_cancelled: boolean,
): Booking[] {
  const passes = filters_test(filters, apartments);
  return bookings.filter((booking) => (show_cancelled || !booking.cancelled) && passes(booking));
}

export function payments_set(bookings: Booking[], apartments: Apartment[], filters: ListFilters): Booking[] {
  return reservations_in_use(bookings).filter(filters_test(filters, apartments));
}

export function payments_list(set: Booking[]): Booking[] {
  return set.filter((booking) => outstanding_cents(booking) > 0);
}

export interface PaymentStats {
  total: number;
  received: number;
  outstanding: number;
}

export function payment_stats(set: Booking[]): PaymentStats {
  const stats: PaymentStats = { total: 0, received: 0, outstanding: 0 };
  for (const booking of set) {
    stats.total += booking.totalCents;
    stats.received += received_cents(booking);
    stats.outstanding += outstanding_cents(booking);
  }
  return stats;
}

/** The first four live stays arriving today or later. */
export function next_arrivals(bookings: Booking[], today: string): Booking[] {
  return reservations_in_use(bookings)
    .filter((booking) => booking.arrival >= today)
    .slice(0, 4);
}

/** The first character of each of the first two space-separated pieces, case kept. */
export function initials(guest: string): string {
  // Array.from splits by code point, so a letter outside the BMP stays whole.
  return guest
    .split(' ')
    .slice(0, 2)
    .map((piece) => Array.from(piece)[0] ?? '')
    .join('');
}

/** A new reservation for an apartment in use, with its default guest counts; null without one. */
export function reservation_for_new_stay(
  apartments: Apartment[],
  apartment_id: number | null | undefined,
  arrival?: string,
): Booking | null {
  if (apartment_id === null || apartment_id === undefined) return null;
  const booking = new_booking(apartment_id, arrival);
  const apartment = find_apartment(apartments_in_use(apartments), apartment_id);
  if (apartment) Object.assign(booking, default_guest_counts(apartment));
  return booking;
}

export function new_apartment(): Apartment {
  return { id: null, name: '', adults: 2, children: 0, color: 'sage', archived: false };
}
