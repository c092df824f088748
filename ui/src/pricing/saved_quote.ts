// A reservation's saved quote: the compact JSON text of the Quote its amounts came from.
import type { Quote } from '../records';

function read_object(text: string | null | undefined): Record<string, unknown> | null {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The saved quote, or null when there is none: null, absent, empty or unreadable text. */
export function read_saved_quote(snapshot: string | null | undefined): Quote | null {
  return read_object(snapshot) as Quote | null;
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
