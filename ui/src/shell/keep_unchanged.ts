// A reload answers with every record afresh, though nearly all of them are as they were. Each
// record equal to the one drawn before (records hold only texts, numbers, booleans and null) is
// replaced by that one, and a list whose records are all kept is kept whole, so the views worked
// out from the records (and drawn from them) can tell what changed by identity alone.
import type { Apartment, Booking, LoadedData } from '../records';
import { shallow_equal } from '../shallow_equal';

type FlatRecord = { id: number | null } & object;
type SameRecord<T> = (a: T, b: T) => boolean;

// Every field a record of the core has, optional ones included: the compiler holds these lists
// to the record types.
const APARTMENT_FIELDS: Record<keyof Apartment, true> = {
  id: true, name: true, adults: true, children: true, color: true, archived: true, defaultAdults: true, defaultChildren: true,
};
const BOOKING_FIELDS: Record<keyof Booking, true> = {
  id: true, apartmentId: true, guest: true, email: true, phone: true, country: true, source: true, arrival: true,
  departure: true, adults: true, children: true, totalCents: true, depositCents: true, depositPaid: true,
  balancePaid: true, currency: true, notes: true, cancelled: true, pricingSnapshot: true,
};

/**
 * The comparison of two records a reload makes ten thousand times. Each known field is read by
 * name, which the engine does many times faster than going through every record's keys (or
 * even counting them), even in the first reload, before the code is compiled. It serves a pair
 * of lists whose records have only the known fields; the core writes every record of a reply
 * with the same fields, so one record of each list shows it. Other lists are compared key by key.
 */
interface RecordComparison<T> {
  fields: Record<keyof T, true>;
  same_fields: SameRecord<T>;
}

export const same_apartment: RecordComparison<Apartment> = {
  fields: APARTMENT_FIELDS,
  same_fields: (a, b) =>
    a.id === b.id && a.name === b.name && a.adults === b.adults && a.children === b.children && a.color === b.color &&
    a.archived === b.archived && a.defaultAdults === b.defaultAdults && a.defaultChildren === b.defaultChildren,
};

export const same_booking: RecordComparison<Booking> = {
  fields: BOOKING_FIELDS,
  same_fields: (a, b) =>
    a.id === b.id && a.apartmentId === b.apartmentId && a.guest === b.guest && a.email === b.email &&
    a.phone === b.phone && a.country === b.country && a.source === b.source && a.arrival === b.arrival &&
    a.departure === b.departure && a.adults === b.adults && a.children === b.children &&
    a.totalCents === b.totalCents && a.depositCents === b.depositCents && a.depositPaid === b.depositPaid &&
    a.balancePaid === b.balancePaid && a.currency === b.currency && a.notes === b.notes &&
    a.cancelled === b.cancelled && a.pricingSnapshot === b.pricingSnapshot,
};

/** True when the record has no key outside the known fields. */
function only_known_fields(record: object | undefined, fields: object): boolean {
  return record === undefined || Object.keys(record).every((key) => Object.hasOwn(fields, key));
}

/** The comparison for this pair of lists: field by field where both hold only known fields. */
function comparison_for<T extends object>(previous: readonly T[], next: readonly T[], comparison: RecordComparison<T>): SameRecord<T> {
  const known = only_known_fields(previous[0], comparison.fields) && only_known_fields(next[0], comparison.fields);
  return known ? comparison.same_fields : shallow_equal;
}

/**
 * `next`'s records, each replaced by its equal of `previous` (same id, same fields) where there
 * is one. A reply mostly lists the records in the order drawn before, so each is first matched
 * with the one at its place; the records are looked up by id only once that fails.
 */
export function keep_unchanged_records<T extends FlatRecord>(previous: readonly T[], next: T[], comparison: RecordComparison<T>): T[] {
  const same = comparison_for(previous, next, comparison);
  let by_id: Map<number, T> | null = null;
  let all_kept = previous.length === next.length;
  const result = new Array<T>(next.length);
  for (let index = 0; index < next.length; index += 1) {
    const record = next[index];
    let old: T | undefined = previous[index];
    if (record.id === null) {
      old = undefined;
    } else if (old === undefined || old.id !== record.id) {
      if (by_id === null) {
        by_id = new Map();
        for (const each of previous) if (each.id !== null) by_id.set(each.id, each);
      }
      old = by_id.get(record.id);
    }
    const kept = old !== undefined && same(old, record) ? old : record;
    if (kept !== previous[index]) all_kept = false;
    result[index] = kept;
  }
  return all_kept ? (previous as T[]) : result;
}

/**
 * The reply of a reload with whatever it shares with the data drawn before. The result is a new
 * object even when nothing changed: the shell still draws again, as after any load.
 */
export function keep_unchanged(previous: LoadedData | null, next: LoadedData): LoadedData {
  if (previous === null) return next;
  return {
    ...next,
    apartments: keep_unchanged_records(previous.apartments, next.apartments, same_apartment),
    bookings: keep_unchanged_records(previous.bookings, next.bookings, same_booking),
  };
}
