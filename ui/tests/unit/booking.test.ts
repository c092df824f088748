import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  month_overlap,
  new_booking,
  outstanding_cents,
  payment_status,
  received_cents,
} from '../../src/arithmetic/booking';
import { INVALID_DATE } from '../../src/arithmetic/dates';

const pay = (totalCents: number, depositCents: number, depositPaid: boolean, balancePaid: boolean, cancelled = false) => ({
  totalCents,
  depositCents,
  depositPaid,
  balancePaid,
  cancelled,
});

describe('payments', () => {
  it.each([
    // total, deposit, deposit paid, balance paid, cancelled -> received, outstanding, status
    [50000, 15000, false, false, false, 0, 50000, 'Unpaid'],
    [50000, 15000, true, false, false, 15000, 35000, 'Part paid'],
    [50000, 15000, false, true, false, 35000, 15000, 'Part paid'],
    [50000, 15000, true, true, false, 50000, 0, 'Paid'],
    [0, 0, false, false, false, 0, 0, 'Paid'],
    [50000, 0, true, false, false, 0, 50000, 'Unpaid'],
    [50000, 50000, false, true, false, 0, 50000, 'Unpaid'],
    [50000, 50000, true, false, false, 50000, 0, 'Paid'],
    [50000, 15000, true, true, true, 50000, 0, 'Cancelled'],
    [50000, 15000, false, false, true, 0, 50000, 'Cancelled'],
    [10000000000, 3000000000, true, false, false, 3000000000, 7000000000, 'Part paid'],
  ] as const)('total %d deposit %d flags %s/%s cancelled %s', (total, deposit, dp, bp, cancelled, received, outstanding, status) => {
    const booking = pay(total, deposit, dp, bp, cancelled);
    expect(received_cents(booking)).toBe(received);
    expect(outstanding_cents(booking)).toBe(outstanding);
    expect(payment_status(booking)).toBe(status);
  });
});

describe('month_overlap', () => {
  const stay = (arrival: string, departure: string, cancelled = false) => ({ arrival, departure, cancelled });
  it.each([
    [stay('2026-01-30', '2026-02-03'), '2026-01-01', '2026-02-01', { offset: 29, length: 2 }],
    [stay('2026-01-30', '2026-02-03'), '2026-02-01', '2026-03-01', { offset: 0, length: 2 }],
    [stay('2026-01-30', '2026-02-03'), '2026-03-01', '2026-04-01', null],
    [stay('2026-01-30', '2026-02-02'), '2026-01-01', '2026-02-01', { offset: 29, length: 2 }],
    [stay('2026-01-30', '2026-02-02'), '2026-02-01', '2026-03-01', { offset: 0, length: 1 }],
    [stay('2026-05-20', '2026-06-01'), '2026-06-01', '2026-07-01', null],
    [stay('2026-07-01', '2026-07-05'), '2026-06-01', '2026-07-01', null],
    [stay('2024-01-20', '2024-03-10'), '2024-02-01', '2024-03-01', { offset: 0, length: 29 }],
    [stay('2024-02-10', '2024-02-12'), '2024-02-01', '2024-03-01', { offset: 9, length: 2 }],
    [stay('2024-03-30', '2024-04-02'), '2024-03-01', '2024-04-01', { offset: 29, length: 2 }],
    [stay('2026-01-30', '2026-02-03', true), '2026-01-01', '2026-02-01', null],
    [stay('2026-12-30', '2027-01-03'), '2026-12-01', '2027-01-01', { offset: 29, length: 2 }],
  ])('%j in %s', (booking, month, next, overlap) => {
    expect(month_overlap(booking, month, next)).toEqual(overlap);
  });

  it('passes a date failure on', () => {
    expect(() => month_overlap(stay('2026-02-30', '2026-03-03'), '2026-02-01', '2026-03-01')).toThrow(INVALID_DATE);
  });
});

describe('new_booking', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('builds the default reservation with its keys in order and no saved quote', () => {
    const booking = new_booking(7, '2026-07-10');
    expect(Object.keys(booking)).toEqual([
      'id', 'apartmentId', 'guest', 'email', 'phone', 'country', 'source', 'arrival', 'departure',
      'adults', 'children', 'totalCents', 'depositCents', 'depositPaid', 'balancePaid', 'currency',
      'notes', 'cancelled',
    ]);
    expect(booking).toEqual({
      id: null, apartmentId: 7, guest: '', email: '', phone: '', country: '', source: 'Direct',
      arrival: '2026-07-10', departure: '2026-07-13', adults: 1, children: 0, totalCents: 0,
      depositCents: 0, depositPaid: false, balancePaid: false, currency: 'EUR', notes: '', cancelled: false,
    });
    expect('pricingSnapshot' in booking).toBe(false);
  });

  it.each([
    ['2199-12-30', '2200-01-02'],
    ['2024-02-27', '2024-03-01'],
    ['2023-12-30', '2024-01-02'],
  ])('departs three days after %s', (arrival, departure) => {
    expect(new_booking(1, arrival).departure).toBe(departure);
  });

  it('arrives today by default, read at the call', () => {
    process.env.TZ = 'Europe/Zagreb';
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2024-03-14T23:30:00Z'));
    expect(new_booking(1).arrival).toBe('2024-03-15');
    expect(new_booking(1).departure).toBe('2024-03-18');
  });

  it('passes a date failure on', () => {
    expect(() => new_booking(1, '2026-02-30')).toThrow(INVALID_DATE);
  });
});
