// What a reservation has received and still owes, and where a stay falls in a month.
import type { Booking } from '../records';
import { add_days, local_today, nights_between } from './dates';

type Payment = Pick<Booking, 'totalCents' | 'depositCents' | 'depositPaid' | 'balancePaid'>;

export function received_cents(booking: Payment): number {
  return (booking.depositPaid ? booking.depositCents : 0) +
    (booking.balancePaid ? booking.totalCents - booking.depositCents : 0);
}

export function outstanding_cents(booking: Payment): number {
  return booking.totalCents - received_cents(booking);
}

export type PaymentStatus = 'Cancelled' | 'Paid' | 'Part paid' | 'Unpaid';

/** The status text (to be passed through translate) of the first rule that applies. */
export function payment_status(booking: Payment & Pick<Booking, 'cancelled'>): PaymentStatus {
  if (booking.cancelled) return 'Cancelled';
  if (outstanding_cents(booking) === 0) return 'Paid';
  if (received_cents(booking) > 0) return 'Part paid';
  return 'Unpaid';
}

export interface MonthOverlap {
  offset: number;
  length: number;
}

/** The nights of a stay inside [month_start, next_month_start); null when none or cancelled. */
export function month_overlap(
  booking: Pick<Booking, 'arrival' | 'departure' | 'cancelled'>,
  month_start: string,
  next_month_start: string,
): MonthOverlap | null {
  // Canonical date texts sort as the dates do.
  const start = booking.arrival > month_start ? booking.arrival : month_start;
  const end = booking.departure < next_month_start ? booking.departure : next_month_start;
  if (booking.cancelled || !(end > start)) return null;
  return { offset: nights_between(month_start, start), length: nights_between(start, end) };
}

/** A fresh reservation of three nights; the shell puts in the apartment's guest counts. */
export function new_booking(apartment_id: number, arrival: string = local_today()): Booking {
  return {
    id: null,
    apartmentId: apartment_id,
    guest: '',
    email: '',
    phone: '',
    country: '',
    source: 'Direct',
    arrival,
    departure: add_days(arrival, 3),
    adults: 1,
    children: 0,
    totalCents: 0,
    depositCents: 0,
    depositPaid: false,
    balancePaid: false,
    currency: 'EUR',
    notes: '',
    cancelled: false,
  };
}
