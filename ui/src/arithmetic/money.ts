// Money is an integer number of euro cents; these turn it into text and back.
import { ui_locale } from '../i18n/language';

export const MAX_CENTS = 10_000_000_000;
export const AMOUNT_FORMAT_MESSAGE = 'Use an amount such as 120.00, with up to two decimal places.';
export const AMOUNT_LIMIT_MESSAGE = 'This amount is above the supported limit.';
const AMOUNT_SHAPE = /^\d{1,9}(\.\d{1,2})?$/;

// One formatter per locale: building one costs far more than using it.
const money_formats = new Map<string, Intl.NumberFormat>();

export function format_money(cents: number): string {
  const locale = ui_locale();
  let format = money_formats.get(locale);
  if (!format) {
    format = new Intl.NumberFormat(locale, { style: 'currency', currency: 'EUR' });
    money_formats.set(locale, format);
  }
  return format.format(cents / 100);
}

/** Two decimals and a point, no grouping and no currency sign: 12000 gives "120.00". */
export function cents_text(cents: number): string {
  // Whole-number arithmetic, so that no binary fraction ever shows in the text.
  const sign = cents < 0 ? '-' : '';
  const magnitude = Math.abs(Math.trunc(cents));
  return `${sign}${Math.floor(magnitude / 100)}.${String(magnitude % 100).padStart(2, '0')}`;
}

/** Reads what the user typed into an amount field; a comma counts as the decimal mark. */
export function parse_amount(text: string): number {
  const normalised = text.trim().replace(',', '.');
  if (!AMOUNT_SHAPE.test(normalised)) throw new Error(AMOUNT_FORMAT_MESSAGE);
  const [whole, fraction = ''] = normalised.split('.');
  const cents = Number(whole) * 100 + Number(fraction.padEnd(2, '0'));
  if (cents > MAX_CENTS) throw new Error(AMOUNT_LIMIT_MESSAGE);
  return cents;
}
