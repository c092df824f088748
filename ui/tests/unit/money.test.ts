import { afterEach, describe, expect, it } from 'vitest';
import {
  AMOUNT_FORMAT_MESSAGE,
  AMOUNT_LIMIT_MESSAGE,
  cents_text,
  format_money,
  parse_amount,
} from '../../src/arithmetic/money';
import { start_language } from '../../src/i18n/language';

const storage = (value: string | null) => ({ getItem: () => value });

afterEach(() => {
  start_language(storage(null));
});

describe('parse_amount', () => {
  it.each([
    ['120', 12000],
    ['  12,5  ', 1250],
    ['\t0,05\n', 5],
    ['007.50', 750],
    ['0', 0],
    ['0.1', 10],
    ['100000000', 10000000000],
    ['100000000.00', 10000000000],
    ['99999999.99', 9999999999],
    ['\u00a012.34\u2003', 1234],
  ])('reads %j as %j cents', (text, cents) => {
    expect(parse_amount(text)).toBe(cents);
  });

  it.each(['100000000.01', '999999999.99', '999999999'])('refuses %j as above the limit', (text) => {
    expect(() => parse_amount(text)).toThrow(AMOUNT_LIMIT_MESSAGE);
  });

  it.each([
    '1000000000',
    '',
    '   ',
    '12.',
    '.5',
    '-5',
    '+5',
    '1e3',
    '1 234',
    '12.345',
    '1,234.56',
    '1.234,56',
    '12,,5',
    '١٢٣', // digits of another script
    '１２', // full-width digits
    'NaN',
    'Infinity',
    '0x10',
  ])('refuses %j with the format message', (text) => {
    expect(() => parse_amount(text)).toThrow(AMOUNT_FORMAT_MESSAGE);
  });

  it('gives every accepted amount back from its cents text', () => {
    for (const cents of [0, 1, 5, 10, 99, 100, 12345, 9999999999, 10000000000]) {
      expect(parse_amount(cents_text(cents))).toBe(cents);
    }
  });
});

describe('cents_text', () => {
  it.each([
    [0, '0.00'],
    [5, '0.05'],
    [50, '0.50'],
    [12000, '120.00'],
    [123456789, '1234567.89'],
    [10000000000, '100000000.00'],
    [-150, '-1.50'],
  ])('writes %d cents as %s', (cents, text) => {
    expect(cents_text(cents)).toBe(text);
  });
});

describe('format_money', () => {
  it.each([
    ['en', 1234550, '€12,345.50'],
    ['en', 0, '€0.00'],
    ['en', 5, '€0.05'],
    ['en', 10000000000, '€100,000,000.00'],
    ['hr', 1234550, '12.345,50\u00a0€'],
    ['hr', 0, '0,00\u00a0€'],
  ])('in %s writes %d cents as %j', (language, cents, text) => {
    start_language(storage(language));
    expect(format_money(cents)).toBe(text);
  });
});
