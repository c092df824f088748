// A reservation's saved quote: the compact JSON text of the Quote its amounts came from.
import { is_json_object, is_whole_number } from '../json_text';
import type { Night, Quote } from '../records';

/** What the quote panel shows of a saved quote. */
export type SavedQuote = Pick<Quote, 'advancePercentBps' | 'depositCents' | 'nights'>;

function read_object(text: string | null | undefined): Record<string, unknown> | null {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const value: unknown = JSON.parse(text);
    return is_json_object(value) ? value : null;
  } catch {
    return null;
  }
}

const is_night = (value: unknown): value is Night =>
  is_json_object(value) && typeof value.date === 'string' && typeof value.period === 'string' && is_whole_number(value.cents);

/** An advance member: an integer, or null (also when absent); undefined when it is anything else. */
const advance_member = (value: unknown): number | null | undefined =>
  value === undefined || value === null ? null : is_whole_number(value) ? value : undefined;

/**
 * The saved quote, or null when there is none: null, absent, empty or unreadable text, and
 * text whose advance members or nights are not what a quote holds.
 */
export function read_saved_quote(snapshot: string | null | undefined): SavedQuote | null {
  const quote = read_object(snapshot);
  if (quote === null || !Array.isArray(quote.nights) || !quote.nights.every(is_night)) return null;
  const advancePercentBps = advance_member(quote.advancePercentBps);
  const depositCents = advance_member(quote.depositCents);
  if (advancePercentBps === undefined || depositCents === undefined) return null;
  return { advancePercentBps, depositCents, nights: quote.nights };
}

/** The text saved for a quote as the bridge delivered it: compact, keys in the order received. */
export function saved_quote_text(quote: Quote): string {
  return JSON.stringify(quote);
}

/**
 * The saved quote after a deposit typed by hand: its advance policy is given up (both keys
 * null, in place; added at the end when missing), everything else and the key order kept.
 * Without a readable quote there is none.
 */
export function without_advance_policy(snapshot: string | null | undefined): string | null {
  const quote = read_object(snapshot);
  if (quote === null) return null;
  quote.advancePercentBps = null;
  quote.depositCents = null;
  return JSON.stringify(quote);
}
