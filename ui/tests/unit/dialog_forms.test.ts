// The pure rules of the apartment and booking dialogs: the default-count clamp, the field rule
// of the edited booking, the payment line and the date limits.
import { describe, expect, it } from 'vitest';
import { with_capacity } from '../../src/dialogs/apartment_form';
import { departure_min, night_count, offered_apartments, payment_line, with_booking_field, PAYMENT_HINT } from '../../src/dialogs/booking_form';
import { new_booking } from '../../src/arithmetic/booking';
import type { Apartment } from '../../src/records';

const apartment = (fields: Partial<Apartment> & { id: number }): Apartment => ({
  name: `A${fields.id}`, adults: 4, children: 2, color: 'sage', archived: false, defaultAdults: null, defaultChildren: null, ...fields,
});

describe('the apartment dialog clamps default counts on every capacity keystroke', () => {
  it.each([
    // defaultAdults before, keystrokes of the adult capacity -> defaultAdults after each
    [4, [3, 6], [3, 3]],
    [4, [1, 12], [1, 1]],
    [null, [5], [2]],
    [null, [1], [1]],
    [3, [0], [0]],
  ])('defaultAdults %s, capacity typed as %j', (before, keystrokes, after) => {
    let edited: Apartment = apartment({ id: 1, adults: 6, defaultAdults: before });
    keystrokes.forEach((capacity, index) => {
      edited = with_capacity(edited, 'adults', capacity);
      expect(edited.adults).toBe(capacity);
      expect(edited.defaultAdults).toBe(after[index]);
    });
    expect('defaultChildren' in edited && edited.defaultChildren).toBe(null);
  });

  it('clamps the default children alone, from 0 when none is stored', () => {
    const fresh = { id: null, name: '', adults: 2, children: 0, color: 'sage', archived: false } as const;
    const edited = with_capacity({ ...fresh }, 'children', 3);
    expect(edited).toEqual({ ...fresh, children: 3, defaultChildren: 0 });
    expect('defaultAdults' in edited).toBe(false);
    expect(with_capacity(apartment({ id: 2, children: 4, defaultChildren: 3 }), 'children', 1).defaultChildren).toBe(1);
  });
});

describe('the edited booking', () => {
  const sea = apartment({ id: 1, adults: 6, children: 3, defaultAdults: 5, defaultChildren: 1 });
  const small = apartment({ id: 2, adults: 1, children: 0 });
  const loft = apartment({ id: 3, archived: true, defaultAdults: 3, defaultChildren: 2 });
  const apartments = [sea, small, loft];
  const quote = '{"advancePercentBps":3000}';

  it('takes the new apartment\'s default counts only while it is new', () => {
    const fresh = { ...new_booking(1, '2026-07-10'), adults: 5, children: 1 };
    expect(with_booking_field(fresh, 'apartmentId', 2, apartments)).toMatchObject({ apartmentId: 2, adults: 1, children: 0 });
    expect(with_booking_field(fresh, 'apartmentId', 3, apartments)).toMatchObject({ apartmentId: 3, adults: 3, children: 2 });
    // Not among the apartments: the counts stay.
    expect(with_booking_field(fresh, 'apartmentId', 99, apartments)).toMatchObject({ apartmentId: 99, adults: 5, children: 1 });
    const saved = { ...fresh, id: 7 };
    expect(with_booking_field(saved, 'apartmentId', 2, apartments)).toMatchObject({ apartmentId: 2, adults: 5, children: 1 });
  });

  it.each([
    ['apartmentId', 2, null],
    ['arrival', '2026-07-11', null],
    ['departure', '2026-07-14', null],
    ['guest', 'Ana', quote],
    ['adults', 3, quote],
    ['depositPaid', true, quote],
    ['notes', 'late', quote],
    ['cancelled', true, quote],
  ] as const)('setting %s leaves the saved quote as %s', (field, value, snapshot) => {
    const booking = { ...new_booking(1, '2026-07-10'), id: 4, pricingSnapshot: quote };
    const next = with_booking_field(booking, field, value, apartments);
    expect(next[field]).toBe(value);
    expect(next.pricingSnapshot).toBe(snapshot);
    expect(booking.pricingSnapshot).toBe(quote);
  });

  it('counts nights, never below 0, and 0 for a date being typed', () => {
    expect(night_count('2026-07-10', '2026-07-13')).toBe(3);
    expect(night_count('2026-07-10', '2026-07-10')).toBe(0);
    expect(night_count('2026-07-13', '2026-07-10')).toBe(0);
    expect(night_count('', '2026-07-10')).toBe(0);
    expect(night_count('2026-07-10', '')).toBe(0);
  });

  it('lets the departure start the day after the arrival', () => {
    expect(departure_min('2026-07-10')).toBe('2026-07-11');
    expect(departure_min('2199-12-30')).toBe('2199-12-31');
    expect(departure_min('2199-12-31')).toBe('2200-01-01');
    expect(departure_min('')).toBe('1900-01-02');
  });

  it('offers the apartments in use and the opened booking\'s own archived one', () => {
    expect(offered_apartments(apartments, 1).map((a) => a.id)).toEqual([1, 2]);
    expect(offered_apartments(apartments, 3).map((a) => a.id)).toEqual([1, 2, 3]);
  });
});

describe('the payment line', () => {
  const flags = (depositPaid: boolean, balancePaid: boolean) => ({ depositPaid, balancePaid });
  it.each([
    [flags(false, false), '0.00', '0.00', '€0.00 received · €0.00 outstanding'],
    [flags(true, false), '500', '150,5', '€150.50 received · €349.50 outstanding'],
    [flags(false, true), ' 500.00 ', '150', '€350.00 received · €150.00 outstanding'],
    [flags(true, true), '12,5', '0', '€12.50 received · €0.00 outstanding'],
    [flags(false, false), '100', '100.01', PAYMENT_HINT],
    [flags(false, false), '12.345', '0', PAYMENT_HINT],
    [flags(false, false), '100', '', PAYMENT_HINT],
    [flags(false, false), '100000000.01', '0', PAYMENT_HINT],
  ])('%j, total %j, deposit %j', (booking, total, deposit, line) => {
    expect(payment_line(booking, total, deposit)).toBe(line);
  });
});
