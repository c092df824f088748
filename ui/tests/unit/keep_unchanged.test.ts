import { describe, expect, it } from 'vitest';
import type { Apartment, Booking, LoadedData } from '../../src/records';
import { keep_unchanged, keep_unchanged_records, same_apartment, same_booking } from '../../src/shell/keep_unchanged';

const flat = (id: number, fields: Partial<Apartment> = {}): Apartment => ({
  id, name: `Flat ${id}`, adults: 4, children: 2, color: 'sage', archived: false, defaultAdults: null, defaultChildren: null, ...fields,
});
const stay = (id: number, fields: Partial<Booking> = {}): Booking => ({
  id, apartmentId: 1, guest: 'Guest', email: '', phone: '', country: '', source: 'Direct', arrival: '2026-05-01',
  departure: '2026-05-04', adults: 2, children: 0, totalCents: 10000, depositCents: 3000, depositPaid: false,
  balancePaid: false, currency: 'EUR', notes: '', cancelled: false, pricingSnapshot: null, ...fields,
});
const copy = <T>(value: T): T => JSON.parse(JSON.stringify(value));
const without = <T extends object>(record: T, ...keys: (keyof T)[]): T => {
  const result = copy(record);
  for (const key of keys) delete result[key];
  return result;
};

describe('keeping what a reload did not change', () => {
  const before: LoadedData = { apartments: [flat(1), flat(2)], bookings: [stay(10), stay(11), stay(12)], databasePath: '/a.sqlite' };

  it('keeps every list whole when the reply is equal, in a new object all the same', () => {
    const after = keep_unchanged(before, copy(before));
    expect(after).not.toBe(before);
    expect(after.apartments).toBe(before.apartments);
    expect(after.bookings).toBe(before.bookings);
    expect(after).toEqual(before);
  });

  it('takes the reply as it is on the first load', () => {
    const reply = copy(before);
    expect(keep_unchanged(null, reply)).toBe(reply);
  });

  it.each<[string, (bookings: Booking[]) => Booking[], boolean[]]>([
    // which of the reply's records are the ones drawn before
    ['one field changed', (b) => [b[0], { ...b[1], notes: 'late arrival' }, b[2]], [true, false, true]],
    ['a null became a text', (b) => [b[0], b[1], { ...b[2], pricingSnapshot: '{}' }], [true, true, false]],
    ['a record added', (b) => [...b, stay(13)], [true, true, true, false]],
    ['a record gone', (b) => [b[0], b[2]], [true, true]],
    ['the order changed', (b) => [b[2], b[0], b[1]], [true, true, true]],
    ['an id reused for another stay', (b) => [b[0], b[1], stay(12, { guest: 'Someone else' })], [true, true, false]],
    ['a key more, in every record as the core writes them', (b) => b.map((record) => ({ ...record, extra: 1 }) as Booking), [false, false, false]],
    ['an optional key left out', (b) => [b[0], b[1], without(b[2], 'pricingSnapshot')], [true, true, false]],
    ['ids as they were, but one moved', (b) => [b[1], b[0], b[2]], [true, true, true]],
  ])('%s: equal records are kept, the list is new', (_, change, kept) => {
    const reply = change(copy(before.bookings));
    const result = keep_unchanged_records(before.bookings, reply, same_booking);
    expect(result).not.toBe(before.bookings);
    expect(result).toEqual(reply);
    expect(result.map((record) => before.bookings.includes(record))).toEqual(kept);
  });

  it('keeps the apartments while a reservation changed, and the other way round', () => {
    const reply = copy(before);
    reply.bookings[0].guest = 'Ana';
    const after = keep_unchanged(before, reply);
    expect(after.apartments).toBe(before.apartments);
    expect(after.bookings).not.toBe(before.bookings);
    reply.apartments[1].archived = true;
    reply.bookings[0].guest = 'Guest';
    const again = keep_unchanged(before, reply);
    expect(again.bookings).toBe(before.bookings);
    expect(again.apartments[1]).toEqual(reply.apartments[1]);
  });

  // Every field of a record decides whether it is kept: a change of any one of them, to any
  // other value a reply can hold, makes it a record of its own.
  const kept = <T extends { id: number | null }>(before: T, after: T, comparison: Parameters<typeof keep_unchanged_records<T>>[2]) =>
    keep_unchanged_records([before], [after], comparison)[0] === before;
  const each_field_changed = <T extends { id: number | null }>(record: T, comparison: Parameters<typeof keep_unchanged_records<T>>[2]) => {
    expect(kept(copy(record), copy(record), comparison)).toBe(true);
    for (const key of Object.keys(record) as (keyof T)[]) {
      for (const other of [null, 0, '', false, 'x', 7]) {
        if (other === record[key]) continue;
        expect(kept(copy(record), { ...copy(record), [key]: other }, comparison), `${String(key)}: ${String(other)}`).toBe(false);
      }
    }
  };
  it('tells an apartment apart by any one field', () => each_field_changed(flat(1), same_apartment));
  it('tells a reservation apart by any one field', () => each_field_changed(stay(10, { pricingSnapshot: '{}' }), same_booking));

  it('keeps records whose optional fields are both left out, and tells them from null', () => {
    const older = without(flat(1), 'defaultAdults', 'defaultChildren');
    expect(kept(older, copy(older), same_apartment)).toBe(true);
    expect(kept(older, flat(1), same_apartment)).toBe(false);
  });
});
