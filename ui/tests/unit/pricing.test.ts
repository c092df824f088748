// The Pricing screen's and the quote panel's pure parts: percentages, rate texts and the saved
// quote's text.
import { describe, expect, it } from 'vitest';
import { AMOUNT_FORMAT_MESSAGE, AMOUNT_LIMIT_MESSAGE } from '../../src/arithmetic/money';
import { bps_text, percent_bps } from '../../src/pricing/percent';
import { rate_texts_for, rates_from_texts } from '../../src/pricing/period_rates';
import { read_saved_quote, saved_quote_text, without_advance_policy } from '../../src/pricing/saved_quote';
import type { Apartment, Period, Quote } from '../../src/records';

describe('percentages', () => {
  it.each([
    [3000, '30'], [1250, '12.5'], [3333, '33.33'], [5, '0.05'], [10000, '100'], [0, '0'], [29, '0.29'], [1005, '10.05'],
  ])('%i basis points read %s and back', (bps, text) => {
    expect(bps_text(bps)).toBe(text);
    expect(percent_bps(text)).toBe(bps);
  });

  it('rounds only floating-point error away', () => {
    expect(percent_bps('0.29')).toBe(29); // 0.29 * 100 is 28.999999999999996
    expect(percent_bps('33.33')).toBe(3333);
    expect(percent_bps('12.50')).toBe(1250);
  });
});

describe('rate texts', () => {
  const apartment = (id: number, archived = false): Apartment => ({ id, name: `A${id}`, adults: 2, children: 0, color: 'sage', archived });
  const apartments = [apartment(1), apartment(2), apartment(3, true)];
  const june: Period = { id: 7, name: 'June', startDay: '06-01', endDay: '06-30' };
  const rates = [
    { apartmentId: 1, periodId: 7, cents: 9550 },
    { apartmentId: 2, periodId: 8, cents: 100 },
    { apartmentId: 3, periodId: 7, cents: 12000 },
  ];

  it('fills every apartment\'s input from the loaded rates, blank without one', () => {
    expect([...rate_texts_for(june, apartments, rates)]).toEqual([[1, '95.50'], [2, ''], [3, '120.00']]);
    expect([...rate_texts_for({ ...june, id: null }, apartments, rates)]).toEqual([[1, ''], [2, ''], [3, '']]);
  });

  it('sends the non-blank texts in apartment order, under the period\'s id or 0', () => {
    const texts = new Map([[3, '95,5'], [1, ' 120 '], [2, '   ']]);
    expect(rates_from_texts(june, apartments, texts)).toEqual([
      { apartmentId: 1, periodId: 7, cents: 12000 },
      { apartmentId: 3, periodId: 7, cents: 9550 },
    ]);
    expect(rates_from_texts({ ...june, id: null }, apartments, new Map([[2, '1']]))).toEqual([{ apartmentId: 2, periodId: 0, cents: 100 }]);
    expect(rates_from_texts(june, [], texts)).toEqual([]);
  });

  it.each([
    ['95.555', AMOUNT_FORMAT_MESSAGE],
    ['100000000.01', AMOUNT_LIMIT_MESSAGE],
  ])('refuses %s with the amount message', (text, message) => {
    expect(() => rates_from_texts(june, apartments, new Map([[1, '10'], [2, text]]))).toThrow(message);
  });
});

describe('the saved quote', () => {
  const quote: Quote = {
    advancePercentBps: 3000, depositCents: 10800, apartmentId: 4, arrival: '2026-07-10', departure: '2026-07-12', totalCents: 36000,
    nights: [{ date: '2026-07-10', period: 'Top', cents: 18000 }, { date: '2026-07-11', period: 'Top', cents: 18000 }],
  };
  const text = '{"advancePercentBps":3000,"depositCents":10800,"apartmentId":4,"arrival":"2026-07-10","departure":"2026-07-12","totalCents":36000,"nights":[{"date":"2026-07-10","period":"Top","cents":18000},{"date":"2026-07-11","period":"Top","cents":18000}]}';

  it('is written compact, keys in the order received', () => {
    expect(saved_quote_text(quote)).toBe(text);
    expect(read_saved_quote(text)).toStrictEqual({ advancePercentBps: 3000, depositCents: 10800, nights: quote.nights });
    // Advance keys that are absent read as null.
    expect(read_saved_quote('{"nights":[]}')).toStrictEqual({ advancePercentBps: null, depositCents: null, nights: [] });
  });

  it.each([null, undefined, '', 'not json', '{"a":', '5', '[1]', 'null'])('%j counts as none', (snapshot) => {
    expect(read_saved_quote(snapshot)).toBeNull();
    expect(without_advance_policy(snapshot)).toBeNull();
  });

  it.each([
    ['no nights', '{"advancePercentBps":null,"depositCents":null}'],
    ['nights that are no list', '{"nights":{"date":"2026-07-10"}}'],
    ['a night that is no object', '{"nights":[null]}'],
    ['a night without its period', '{"nights":[{"date":"2026-07-10","cents":100}]}'],
    ['a night whose cents are text', '{"nights":[{"date":"2026-07-10","period":"Top","cents":"100"}]}'],
    ['an advance given as text', '{"advancePercentBps":"3000","depositCents":10800,"nights":[]}'],
    ['a deposit with a fraction', '{"advancePercentBps":3000,"depositCents":10.5,"nights":[]}'],
  ])('a quote with %s cannot be shown and counts as none', (_name, snapshot) => {
    expect(read_saved_quote(snapshot)).toBeNull();
  });

  it('gives up its advance policy in place, every other key kept', () => {
    expect(without_advance_policy(text)).toBe(text.replace('"advancePercentBps":3000,"depositCents":10800', '"advancePercentBps":null,"depositCents":null'));
    // Already without a policy: unchanged.
    const manual = '{"advancePercentBps":null,"depositCents":null,"apartmentId":4}';
    expect(without_advance_policy(manual)).toBe(manual);
    // Keys the text lacked go at the end.
    expect(without_advance_policy('{"apartmentId":4,"depositCents":5,"totalCents":9}')).toBe('{"apartmentId":4,"depositCents":null,"totalCents":9,"advancePercentBps":null}');
  });
});
