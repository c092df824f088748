// The texts a voucher or an invoice prints: money, dates, the advance, payment terms, the
// price lines and the guest block. Pure, so that they are tested as tables.
import { cents_text } from '../arithmetic/money';
import { nights_between } from '../arithmetic/dates';
import type { Booking } from '../records';
import { is_json_object, is_whole_number } from '../json_text';
import { count_of, read_details, text_of, type DocumentDetails } from './template';

export const NO_DATE = '—';

/** 123456 cents give "1234.56 EUR": no grouping, a point, always two decimals. */
export function format_document_money(cents: number): string {
  return `${cents_text(cents)} EUR`;
}

/** "2026-07-01" gives "01.07.2026"; an empty or missing date gives an em dash. */
export function format_document_date(date: unknown): string {
  const text = text_of(date);
  return text === '' ? NO_DATE : text.split('-').reverse().join('.');
}

/**
 * The deposit as a percentage of the total with one decimal, halves rounded upwards, in whole
 * numbers (tenths of a percent), so that no binary fraction decides a rounding; "0" for a
 * total of 0.
 */
export function advance_percent_text(deposit_cents: number, total_cents: number): string {
  if (total_cents === 0) return '0';
  let numerator = 2000n * BigInt(deposit_cents) + BigInt(total_cents);
  let denominator = 2n * BigInt(total_cents);
  if (denominator < 0n) {
    numerator = -numerator;
    denominator = -denominator;
  }
  // Floor division: BigInt division truncates towards zero.
  let tenths = numerator / denominator;
  if (numerator % denominator !== 0n && numerator < 0n) tenths -= 1n;
  const sign = tenths < 0n ? '-' : '';
  const magnitude = tenths < 0n ? -tenths : tenths;
  return `${sign}${magnitude / 10n}.${magnitude % 10n}`;
}

export const PAYMENT_TERM_VARIABLE = /\{\{([^{}]+)\}\}/g;

/** The terms with their three variables replaced; any other name stops the rendering. */
export function fill_payment_terms(text: string, booking: Booking, due_date: unknown): string {
  const total = count_of(booking.totalCents);
  const deposit = count_of(booking.depositCents);
  const values: Record<string, string> = {
    advanceAmount: format_document_money(deposit),
    advanceDueDate: format_document_date(due_date),
    remainingBalance: format_document_money(total - deposit),
  };
  return text.replace(PAYMENT_TERM_VARIABLE, (_whole, name: string) => {
    if (!Object.hasOwn(values, name)) throw new Error(`Unknown payment-term variable: {{${name}}}`);
    return values[name];
  });
}

/** `n` nights that share one nightly price `rate` (cents). */
export interface PriceGroup {
  n: number;
  rate: number;
}

/** The nightly prices of a saved quote that fits the stay and the total, or null. */
function quoted_groups(quote: unknown, total: number, nights: number): PriceGroup[] | null {
  if (!is_json_object(quote) || quote.totalCents !== total || !Array.isArray(quote.nights) || quote.nights.length !== nights) return null;
  // A night without whole cents is no priced night: the quote does not fit.
  const rates: unknown[] = quote.nights.map((night) => (is_json_object(night) ? night.cents : undefined));
  if (!rates.every(is_whole_number)) return null;
  const groups: PriceGroup[] = [];
  const by_rate = new Map<number, PriceGroup>();
  for (const rate of rates) {
    let group = by_rate.get(rate);
    if (!group) {
      group = { n: 0, rate };
      by_rate.set(rate, group);
      groups.push(group);
    }
    group.n += 1;
  }
  return groups;
}

/**
 * The price lines: from the saved quote when it still matches the stay and the total, else the
 * total split evenly, the cheaper nights first. The groups add up to the total.
 */
export function price_groups(booking: Booking): PriceGroup[] {
  const nights = nights_between(text_of(booking.arrival), text_of(booking.departure));
  const total = count_of(booking.totalCents);
  const saved = booking.pricingSnapshot;
  if (typeof saved === 'string' && saved !== '') {
    // Text that is not JSON stops the rendering with the JSON reader's own message.
    const groups = quoted_groups(JSON.parse(saved), total, nights);
    if (groups) return groups;
  }
  const base = Math.floor(total / nights);
  const remainder = total - base * nights;
  const groups: PriceGroup[] = [];
  if (nights - remainder > 0) groups.push({ n: nights - remainder, rate: base });
  if (remainder > 0) groups.push({ n: remainder, rate: base + 1 });
  return groups;
}

/** The guest's name, then the guest address or, when that is empty, the country. */
export function guest_block(booking: Booking, details: DocumentDetails | unknown): string {
  const address = text_of(read_details(details).guestAddress);
  const parts = [text_of(booking.guest), address !== '' ? address : text_of(booking.country)];
  return parts.filter((part) => part !== '').join('\n');
}

/** A label in English, or English " / " Croatian when the documents are bilingual. */
export function document_label(bilingual: boolean, english: string, croatian?: string): string {
  return bilingual && croatian !== undefined ? `${english} / ${croatian}` : english;
}
