// How the booking dialog changes its edited record, and what it draws from it.
import { outstanding_cents, received_cents } from '../arithmetic/booking';
import { add_days, nights_between } from '../arithmetic/dates';
import { format_money, parse_amount } from '../arithmetic/money';
import { default_guest_counts, type Apartment, type Booking } from '../records';

export const ARRIVAL_MIN = '1900-01-01';
export const ARRIVAL_MAX = '2199-12-30';
export const DEPARTURE_MAX = '2199-12-31';
const DEPARTURE_MIN_WITHOUT_ARRIVAL = '1900-01-02';

export const PAYMENT_HINT = 'Enter a total and deposit to see the outstanding amount.';

/**
 * The edited booking with one field set. A new reservation moved to another apartment takes
 * that apartment's default guest counts; a saved one keeps its counts. A changed apartment or
 * date drops the saved quote: the amounts then count as manual.
 */
export function with_booking_field<K extends keyof Booking>(
  booking: Booking,
  field: K,
  value: Booking[K],
  apartments: Apartment[],
): Booking {
  const next: Booking = { ...booking, [field]: value };
  if (field === 'apartmentId' && booking.id === null) {
    const apartment = apartments.find((candidate) => candidate.id === value);
    if (apartment) Object.assign(next, default_guest_counts(apartment));
  }
  if (field === 'apartmentId' || field === 'arrival' || field === 'departure') next.pricingSnapshot = null;
  return next;
}

/** The stay's nights for the section heading; 0 while a date is empty, invalid or reversed. */
export function night_count(arrival: string, departure: string): number {
  try {
    return Math.max(0, nights_between(arrival, departure));
  } catch {
    return 0;
  }
}

/** The earliest departure the form accepts: the day after the arrival. */
export function departure_min(arrival: string): string {
  try {
    return add_days(arrival, 1);
  } catch {
    return DEPARTURE_MIN_WITHOUT_ARRIVAL;
  }
}

/** The line under the amounts, the same in both languages. */
export function payment_line(
  booking: Pick<Booking, 'depositPaid' | 'balancePaid'>,
  total_text: string,
  deposit_text: string,
): string {
  let totalCents: number;
  let depositCents: number;
  try {
    totalCents = parse_amount(total_text);
    depositCents = parse_amount(deposit_text);
  } catch {
    return PAYMENT_HINT;
  }
  if (depositCents > totalCents) return PAYMENT_HINT;
  const amounts = { ...booking, totalCents, depositCents };
  return `${format_money(received_cents(amounts))} received · ${format_money(outstanding_cents(amounts))} outstanding`;
}

/** The apartments the dialog offers: those in use, and the opened booking's own if archived. */
export function offered_apartments(apartments: Apartment[], opened_apartment_id: number): Apartment[] {
  return apartments.filter((apartment) => !apartment.archived || apartment.id === opened_apartment_id);
}
