import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  INVALID_DATE,
  add_days,
  add_months,
  local_today,
  month_title,
  nights_between,
  parse_date,
  short_date,
  utc_weekday,
} from '../../src/arithmetic/dates';
import { start_language } from '../../src/i18n/language';

// Every rule must hold whatever the computer's time zone is, across daylight-saving changes.
const ZONES = ['UTC', 'Europe/Zagreb', 'America/New_York', 'Pacific/Kiritimati', 'Pacific/Pago_Pago', 'Australia/Lord_Howe'];
const originalZone = process.env.TZ;

afterAll(() => {
  process.env.TZ = originalZone;
});

describe.each(ZONES)('in the time zone %s', (zone) => {
  beforeAll(() => {
    process.env.TZ = zone;
  });

  it('parses valid dates to midnight UTC', () => {
    expect(parse_date('2024-02-29')).toBe(Date.UTC(2024, 1, 29));
    expect(parse_date('1970-01-01')).toBe(0);
    expect(parse_date('2199-12-31')).toBe(Date.UTC(2199, 11, 31));
    // Years below 100 stay themselves.
    expect(new Date(parse_date('0099-03-01')).getUTCFullYear()).toBe(99);
    expect(new Date(parse_date('0000-01-01')).getUTCFullYear()).toBe(0);
  });

  it.each([
    '2023-02-29',
    '2024-04-31',
    '2024-13-01',
    '2024-00-10',
    '2024-01-00',
    '2024-2-29',
    '2024-02-29 ',
    ' 2024-02-29',
    '2024/02/29',
    '24-02-29',
    '1900-02-29',
    '2024-02-29T00:00',
    '',
    '２０２４-02-29',
  ])('refuses %j', (text) => {
    expect(() => parse_date(text)).toThrow(INVALID_DATE);
  });

  it.each([
    ['2024-02-28', 1, '2024-02-29'],
    ['2023-12-30', 3, '2024-01-02'],
    ['2024-03-01', -1, '2024-02-29'],
    ['2023-03-01', -1, '2023-02-28'],
    ['2024-03-30', 1, '2024-03-31'], // the night Europe moves its clocks forward
    ['2024-10-26', 2, '2024-10-28'], // and back
    ['2024-03-09', 2, '2024-03-11'], // America's change
    ['0099-12-31', 1, '0100-01-01'],
    ['2199-12-30', 3, '2200-01-02'],
    ['2000-02-28', 366, '2001-02-28'],
  ])('add_days(%s, %d) is %s', (date, days, result) => {
    expect(add_days(date, days)).toBe(result);
  });

  it.each([
    ['2024-03-28', '2024-03-30', 2],
    ['2024-03-30', '2024-04-02', 3],
    ['2024-10-26', '2024-10-29', 3],
    ['2024-06-10', '2024-06-10', 0],
    ['2024-06-10', '2024-06-07', -3],
    ['2024-01-01', '2025-01-01', 366],
    ['2023-01-01', '2024-01-01', 365],
    ['1900-01-01', '2199-12-31', 109572],
  ])('nights_between(%s, %s) is %d', (from, to, nights) => {
    expect(nights_between(from, to)).toBe(nights);
  });

  it.each([
    ['2026-12-01', 1, '2027-01-01'],
    ['2026-01-01', -1, '2025-12-01'],
    ['2024-01-01', 1, '2024-02-01'],
    ['2024-01-01', 13, '2025-02-01'],
    ['2024-01-01', -25, '2021-12-01'],
    ['2199-12-01', 1, '2200-01-01'],
    ['0050-01-01', -1, '0049-12-01'],
  ])('add_months(%s, %d) is %s', (date, months, result) => {
    expect(add_months(date, months)).toBe(result);
  });

  it('counts the days of a month from its first day to the next', () => {
    const days = (month: string) => nights_between(month, add_months(month, 1));
    expect(days('2024-02-01')).toBe(29);
    expect(days('2023-02-01')).toBe(28);
    expect(days('2100-02-01')).toBe(28);
    expect(days('2000-02-01')).toBe(29);
    expect(days('2024-03-01')).toBe(31);
    expect(days('2024-10-01')).toBe(31);
    expect(days('2024-04-01')).toBe(30);
  });

  it('names weekdays and days of the date text itself', () => {
    expect(utc_weekday('2024-02-03')).toBe(6);
    expect(utc_weekday('2024-02-04')).toBe(0);
    start_language({ getItem: () => 'en' });
    expect(short_date('2026-01-05')).toBe('5 Jan');
    expect(short_date('2024-03-31')).toBe('31 Mar');
    expect(month_title('2026-01-01')).toBe('January 2026');
    expect(month_title('2024-10-01')).toBe('October 2024');
  });
});

describe('local_today', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    // 00:30 local in zones ahead of UTC, while the UTC date is still the day before.
    ['Europe/Zagreb', '2024-03-14T23:30:00Z', '2024-03-15'],
    ['Europe/Zagreb', '2024-07-31T22:30:00Z', '2024-08-01'],
    ['Pacific/Kiritimati', '2024-12-31T10:30:00Z', '2025-01-01'],
    // 23:30 local in a zone behind UTC, while the UTC date is already the next day.
    ['America/New_York', '2024-03-11T03:30:00Z', '2024-03-10'],
    ['UTC', '2024-02-29T00:00:00Z', '2024-02-29'],
  ])('in %s at %s is %s', (zone, instant, today) => {
    process.env.TZ = zone;
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(instant));
    expect(local_today()).toBe(today);
  });

  it('is read at every call', () => {
    process.env.TZ = 'UTC';
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2024-12-31T23:59:59Z'));
    expect(local_today()).toBe('2024-12-31');
    vi.setSystemTime(new Date('2025-01-01T00:00:01Z'));
    expect(local_today()).toBe('2025-01-01');
  });
});

describe('dates in Croatian', () => {
  afterEach(() => {
    start_language({ getItem: () => null });
  });

  it('uses the hr-HR names', () => {
    start_language({ getItem: () => 'hr' });
    expect(month_title('2026-01-01')).toBe(new Intl.DateTimeFormat('hr-HR', { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(Date.UTC(2026, 0, 1)));
    expect(month_title('2026-01-01')).toMatch(/^siječanj 2026/);
    expect(short_date('2026-01-05')).toMatch(/^5\. ?sij/);
  });
});
