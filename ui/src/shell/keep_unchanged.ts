// A reload answers with every record afresh, though nearly all of them are as they were. Each
// record equal to the one drawn before (records hold only texts, numbers, booleans and null) is
// replaced by that one, and a list whose records are all kept is kept whole, so the views worked
// out from the records (and drawn from them) can tell what changed by identity alone.
import type { LoadedData } from '../records';
import { shallow_equal } from '../shallow_equal';

type FlatRecord = { id: number | null } & object;

/** `next`'s records, each replaced by its equal of `previous` (same id, same fields) where there is one. */
export function keep_unchanged_records<T extends FlatRecord>(previous: readonly T[], next: T[]): T[] {
  const by_id = new Map<number, T>();
  for (const record of previous) if (record.id !== null) by_id.set(record.id, record);
  let all_kept = previous.length === next.length;
  const result = next.map((record, index) => {
    const old = record.id === null ? undefined : by_id.get(record.id);
    const kept = old !== undefined && shallow_equal(old, record) ? old : record;
    if (kept !== previous[index]) all_kept = false;
    return kept;
  });
  return all_kept ? (previous as T[]) : result;
}

/**
 * The reply of a reload with whatever it shares with the data drawn before. The result is a new
 * object even when nothing changed: the shell still draws again, as after any load.
 */
export function keep_unchanged(previous: LoadedData | null, next: LoadedData): LoadedData {
  if (previous === null) return next;
  return {
    ...next,
    apartments: keep_unchanged_records(previous.apartments, next.apartments),
    bookings: keep_unchanged_records(previous.bookings, next.bookings),
  };
}
