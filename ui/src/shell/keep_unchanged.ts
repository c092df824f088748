// A reload answers with every record afresh, though nearly all of them are as they were. Each
// record equal to the one drawn before is replaced by that one, and a list whose records are all
// kept is kept whole, so the views worked out from the records (and drawn from them) can tell
// what changed by identity alone and redo only that.
import type { LoadedData } from '../records';

type FlatRecord = { id: number | null } & object;

// Records hold only texts, numbers, booleans and null. Counted rather than listed: this runs
// for every record of every reload.
function same_fields(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  let count = 0;
  for (const key in a) {
    if (a[key] !== b[key] || !Object.hasOwn(b, key)) return false;
    count += 1;
  }
  for (const key in b) if (Object.hasOwn(b, key)) count -= 1;
  return count === 0;
}

/** `next`'s records, each replaced by its equal of `previous` (same id, same fields) where there is one. */
export function keep_unchanged_records<T extends FlatRecord>(previous: readonly T[], next: T[]): T[] {
  const by_id = new Map<number, T>();
  for (const record of previous) if (record.id !== null) by_id.set(record.id, record);
  let all_kept = previous.length === next.length;
  const result = next.map((record, index) => {
    const old = record.id === null ? undefined : by_id.get(record.id);
    const kept = old !== undefined && same_fields(old as Record<string, unknown>, record as Record<string, unknown>) ? old : record;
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
