// The month grid worked out from the records: its days and the apartments it shows.
import { month_overlap, type MonthOverlap } from '../arithmetic/booking';
import { add_days, add_months, nights_between, utc_weekday } from '../arithmetic/dates';
import type { Apartment, Booking } from '../records';

export const LABEL_COLUMN_PX = 182;
export const MIN_DAY_PX = 42;

export interface MonthDay {
  date: string;
  number: number;
  weekday_initial: string;
  weekend: boolean;
}

// Weekday initials stay English in both languages, Sunday first as getUTCDay counts.
const WEEKDAY_INITIALS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];

export function month_days(month: string): MonthDay[] {
  const count = nights_between(month, add_months(month, 1));
  const days: MonthDay[] = [];
  for (let i = 0; i < count; i += 1) {
    const date = add_days(month, i);
    const weekday = utc_weekday(date);
    days.push({ date, number: i + 1, weekday_initial: WEEKDAY_INITIALS[weekday], weekend: weekday === 0 || weekday === 6 });
  }
  return days;
}

export interface PlacedBooking {
  booking: Booking;
  overlap: MonthOverlap;
}

export interface CalendarRow {
  apartment: Apartment;
  blocks: PlacedBooking[];
}

/** Apartments in use, and archived ones only while a live stay of theirs touches the month. */
export function calendar_rows(apartments: Apartment[], bookings: Booking[], month: string): CalendarRow[] {
  const next = add_months(month, 1);
  const blocks = new Map<number, PlacedBooking[]>();
  for (const booking of bookings) {
    const overlap = month_overlap(booking, month, next);
    if (!overlap) continue;
    const list = blocks.get(booking.apartmentId) ?? [];
    list.push({ booking, overlap });
    blocks.set(booking.apartmentId, list);
  }
  const rows: CalendarRow[] = [];
  for (const apartment of apartments) {
    const own = (apartment.id !== null && blocks.get(apartment.id)) || [];
    if (apartment.archived && own.length === 0) continue;
    rows.push({ apartment, blocks: own });
  }
  return rows;
}

export function calendar_min_width(day_count: number): number {
  return LABEL_COLUMN_PX + MIN_DAY_PX * day_count;
}
