import { describe, expect, it } from 'vitest';
import type { Apartment, Booking } from '../../src/records';
import {
  calendar_stats,
  initials,
  next_arrivals,
  payment_stats,
  payments_list,
  payments_set,
  reservation_for_new_stay,
  reservations_list,
  search_words,
  years_list,
} from '../../src/shell/derive';
import { calendar_min_width, calendar_rows, month_days } from '../../src/calendar/calendar_layout';

let id = 100;
const flat = (fields: Partial<Apartment> & { name: string }): Apartment => ({
  id: id++, adults: 4, children: 2, color: 'sage', archived: false, defaultAdults: null, defaultChildren: null, ...fields,
});
const stay = (apartmentId: number, arrival: string, departure: string, fields: Partial<Booking> = {}): Booking => ({
  id: id++, apartmentId, guest: 'Guest', email: '', phone: '', country: '', source: 'Direct', arrival, departure,
  adults: 2, children: 0, totalCents: 10000, depositCents: 3000, depositPaid: false, balancePaid: false,
  currency: 'EUR', notes: '', cancelled: false, pricingSnapshot: null, ...fields,
});

describe('calendar statistics', () => {
  const sea = flat({ name: 'Sea View' });
  const bookings = [
    stay(sea.id!, '2026-01-30', '2026-02-02', { totalCents: 30000, depositPaid: true }),
    stay(sea.id!, '2026-02-10', '2026-02-12', { totalCents: 20000, depositPaid: true, balancePaid: true }),
    stay(sea.id!, '2026-02-20', '2026-02-25', { cancelled: true }),
    stay(sea.id!, '2026-01-20', '2026-02-01', { totalCents: 7000 }),
  ];
  it.each([
    // January: the stay into February counts 2 nights and its whole total; the one leaving on 1 Feb counts too.
    ['2026-01-01', { reservations: 2, nights: 2 + 12, value: 30000 + 7000, outstanding: 27000 + 7000 }],
    // February: 1 night of the first stay, 2 of the second; the stay leaving on 1 Feb and the cancelled one count nothing.
    ['2026-02-01', { reservations: 2, nights: 1 + 2, value: 30000 + 20000, outstanding: 27000 }],
    ['2026-03-01', { reservations: 0, nights: 0, value: 0, outstanding: 0 }],
  ])('in %s', (month, stats) => {
    expect(calendar_stats(bookings, month)).toEqual(stats);
  });
});

describe('list filters', () => {
  const sea = flat({ name: 'Sea View' });
  const garden = flat({ name: 'Garden Studio' });
  const ana = stay(sea.id!, '2026-07-02', '2026-07-05', { guest: 'Ana Horvat', email: 'ana@example.hr', source: 'Booking.com' });
  const marko = stay(garden.id!, '2025-08-01', '2025-08-04', { guest: 'Marko Babić', notes: 'horvat' , phone: '555', country: 'Croatia' });
  const zoe = stay(garden.id!, '2026-09-01', '2026-09-03', { guest: 'Zoe', cancelled: true });
  const paid = stay(sea.id!, '2026-10-01', '2026-10-03', { guest: 'Paid Up', depositPaid: true, balancePaid: true });
  const orphan = stay(999, '2026-11-01', '2026-11-03', { guest: 'Nobody' });
  const apartments = [garden, sea];
  const bookings = [marko, ana, zoe, paid, orphan];
  const all = { search: '', year: 'all', apartment: 'all' };

  it.each([
    [{ ...all }, false, [ana, marko, paid, orphan]],
    [{ ...all }, true, [ana, marko, zoe, paid, orphan]],
    [{ ...all, year: '2026' }, false, [ana, paid, orphan]],
    [{ ...all, year: '2025' }, true, [marko]],
    [{ ...all, apartment: String(garden.id) }, true, [marko, zoe]],
    [{ ...all, search: '  ANA\t  sea  ' }, false, [ana]],
    [{ ...all, search: 'horvat view' }, false, [ana]],
    [{ ...all, search: 'booking.com' }, false, [ana]],
    [{ ...all, search: '@example' }, false, [ana]],
    [{ ...all, search: 'croatia' }, false, []],
    [{ ...all, search: '555' }, false, []],
    [{ ...all, search: '2026' }, false, []],
    [{ ...all, search: 'studio' }, true, [marko, zoe]],
    [{ ...all, search: 'nobody' }, false, [orphan]],
    [{ ...all, search: 'nobody sea' }, false, []],
  ])('%j with cancelled shown %s', (filters, show_cancelled, expected) => {
    const ids = (list: Booking[]) => list.map((b) => b.guest);
    expect(ids(reservations_list(bookings, apartments, filters, show_cancelled))).toEqual(ids(expected.sort((a, b) => bookings.indexOf(a) - bookings.indexOf(b))));
  });

  it('payments count every live stay, list only those with something due', () => {
    const set = payments_set(bookings, apartments, all);
    expect(set.map((b) => b.guest)).toEqual(['Marko Babić', 'Ana Horvat', 'Paid Up', 'Nobody']);
    expect(payments_list(set).map((b) => b.guest)).toEqual(['Marko Babić', 'Ana Horvat', 'Nobody']);
    expect(payment_stats(set)).toEqual({ total: 40000, received: 10000, outstanding: 30000 });
  });

  it('search words drop empty pieces', () => {
    expect(search_words('  Ana \u00a0 SEA\n')).toEqual(['ana', 'sea']);
    expect(search_words('   ')).toEqual([]);
  });
});

describe('years and arrivals', () => {
  it('lists today\'s year and every arrival year once, newest first', () => {
    expect(years_list([], '2026-03-01')).toEqual(['2026']);
    expect(years_list([stay(1, '2024-01-01', '2024-01-02'), stay(1, '2027-01-01', '2027-01-02', { cancelled: true }), stay(1, '2024-05-01', '2024-05-02')], '2026-03-01')).toEqual(['2027', '2026', '2024']);
  });

  it('takes the first four live stays arriving today or later', () => {
    const list = [
      stay(1, '2026-07-04', '2026-07-09', { guest: 'yesterday' }),
      stay(1, '2026-07-05', '2026-07-06', { guest: 'today' }),
      stay(1, '2026-07-06', '2026-07-07', { guest: 'cancelled', cancelled: true }),
      stay(1, '2026-07-07', '2026-07-08', { guest: 'b' }),
      stay(1, '2026-07-08', '2026-07-09', { guest: 'c' }),
      stay(1, '2026-07-09', '2026-07-10', { guest: 'd' }),
      stay(1, '2026-07-10', '2026-07-11', { guest: 'e' }),
    ];
    expect(next_arrivals(list, '2026-07-05').map((b) => b.guest)).toEqual(['today', 'b', 'c', 'd']);
  });

  it.each([
    ['Ana Horvat', 'AH'],
    ['ana horvat', 'ah'],
    ['Ana Marija Horvat', 'AM'],
    ['Ana  Horvat', 'A'],
    ['Ana', 'A'],
    ['', ''],
    ['Đurđa Šimić', 'ĐŠ'],
    ['𝒜lice 𝐁ob', '𝒜𝐁'],
    ['😀 Smile', '😀S'],
  ])('initials of %j are %j', (guest, expected) => {
    expect(initials(guest)).toBe(expected);
  });
});

describe('opening a new reservation', () => {
  it.each([
    [{ adults: 4, children: 2, defaultAdults: null, defaultChildren: null }, 2, 0],
    [{ adults: 1, children: 2, defaultAdults: null, defaultChildren: null }, 1, 0],
    [{ adults: 6, children: 3, defaultAdults: 5, defaultChildren: 3 }, 5, 3],
    [{ adults: 6, children: 3 }, 2, 0],
  ])('for %j starts with %d adults and %d children', (fields, adults, children) => {
    const apartment = flat({ name: 'X', ...fields });
    const booking = reservation_for_new_stay([apartment], apartment.id, '2026-07-10')!;
    expect([booking.apartmentId, booking.arrival, booking.departure, booking.adults, booking.children]).toEqual([apartment.id, '2026-07-10', '2026-07-13', adults, children]);
  });

  it('does nothing without an apartment', () => {
    expect(reservation_for_new_stay([], undefined)).toBeNull();
    expect(reservation_for_new_stay([], null)).toBeNull();
  });
});

describe('calendar layout', () => {
  it('has one column per day, weekends in UTC, and the minimum width', () => {
    const february = month_days('2024-02-01');
    expect(february).toHaveLength(29);
    expect(february.filter((d) => d.weekend).map((d) => d.number)).toEqual([3, 4, 10, 11, 17, 18, 24, 25]);
    expect(february.slice(0, 7).map((d) => d.weekday_initial).join('')).toBe('TFSSMTW');
    expect(calendar_min_width(29)).toBe(182 + 42 * 29);
    expect(calendar_min_width(28)).toBe(1358);
    expect(calendar_min_width(31)).toBe(1484);
  });

  it('shows archived apartments only while a live stay of theirs touches the month', () => {
    const open = flat({ name: 'Open' });
    const closed = flat({ name: 'Closed', archived: true });
    const closed_cancelled = flat({ name: 'Closed, cancelled only', archived: true });
    const bookings = [
      stay(closed.id!, '2026-06-28', '2026-07-02'),
      stay(closed_cancelled.id!, '2026-07-10', '2026-07-12', { cancelled: true }),
    ];
    const names = (month: string) => calendar_rows([open, closed, closed_cancelled], bookings, month).map((r) => r.apartment.name);
    expect(names('2026-07-01')).toEqual(['Open', 'Closed']);
    expect(names('2026-08-01')).toEqual(['Open']);
    expect(calendar_rows([closed], bookings, '2026-08-01')).toEqual([]);
  });

  it('places stays that meet on one day side by side', () => {
    const open = flat({ name: 'Open' });
    const bookings = [stay(open.id!, '2026-06-05', '2026-06-10'), stay(open.id!, '2026-06-10', '2026-06-12')];
    const [row] = calendar_rows([open], bookings, '2026-06-01');
    expect(row.blocks.map((b) => b.overlap)).toEqual([{ offset: 4, length: 5 }, { offset: 9, length: 2 }]);
  });
});
