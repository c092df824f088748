// A long table draws only the rows near the viewport: laying out thousands of table rows takes
// seconds in the webview, while every row has the same height, so where each one sits is known
// without drawing it.

/** Rows [start, end) of a list, by index. */
export interface RowRange {
  start: number;
  end: number;
}

/** Lists up to this long are drawn whole. */
export const WINDOWED_FROM = 200;
/** Rows drawn beyond each edge of the viewport, so that a short scroll draws nothing new. */
export const OVERSCAN_ROWS = 24;
/** The rows drawn before the first measure: more than a tall window shows. */
export const FIRST_RANGE: RowRange = { start: 0, end: 2 * OVERSCAN_ROWS };

/**
 * The rows that show in the viewport, as whole indexes within [0, count). `top` is where the
 * first row's top edge is, relative to the viewport's top; `pitch` is a row's height.
 */
export function rows_in_view(count: number, pitch: number, top: number, viewport_height: number): RowRange {
  if (count === 0 || pitch <= 0) return { start: 0, end: 0 };
  const start = Math.min(count, Math.max(0, Math.floor(-top / pitch)));
  const end = Math.min(count, Math.max(start, Math.ceil((viewport_height - top) / pitch)));
  return { start, end };
}

/**
 * The range to draw: the drawn one while it still holds every row in view (nothing is drawn
 * again), otherwise the rows in view with the overscan on both sides.
 */
export function range_to_draw(drawn: RowRange, in_view: RowRange, count: number): RowRange {
  const start = Math.min(drawn.start, count);
  const end = Math.min(drawn.end, count);
  if (start <= in_view.start && in_view.end <= end && end - start <= in_view.end - in_view.start + 4 * OVERSCAN_ROWS) {
    return start === drawn.start && end === drawn.end ? drawn : { start, end };
  }
  return { start: Math.max(0, in_view.start - OVERSCAN_ROWS), end: Math.min(count, in_view.end + OVERSCAN_ROWS) };
}

/**
 * The indexes drawn, ascending: the range and, outside it, the row that holds the focus (its
 * button would otherwise leave the page and the focus with it).
 */
export function drawn_indexes(range: RowRange, focused: number | null, count: number): number[] {
  const indexes: number[] = [];
  for (let i = range.start; i < Math.min(range.end, count); i += 1) indexes.push(i);
  if (focused !== null && focused < count && (focused < range.start || focused >= range.end)) {
    indexes.push(focused);
    indexes.sort((a, b) => a - b);
  }
  return indexes;
}

/** The drawn indexes as runs of consecutive rows, each with the count of rows left out before it. */
export function drawn_runs(indexes: number[]): { skipped_before: number; indexes: number[] }[] {
  const runs: { skipped_before: number; indexes: number[] }[] = [];
  let next = 0;
  for (const index of indexes) {
    const last = runs[runs.length - 1];
    if (last && index === next) last.indexes.push(index);
    else runs.push({ skipped_before: index - next, indexes: [index] });
    next = index + 1;
  }
  return runs;
}

/**
 * The indexes of the items that maximise any of `keys` (the first of each, and the runners-up
 * up to `per_key` in all), each once, ascending. A windowed table draws them out of sight so
 * that its columns are as wide as when every row is drawn.
 */
export function widest_items<T>(items: readonly T[], keys: readonly ((item: T) => number | string)[], per_key = 3): number[] {
  const chosen = new Set<number>();
  for (const key of keys) {
    const best: { index: number; value: number }[] = [];
    const seen = new Set<string>();
    items.forEach((item, index) => {
      const raw = key(item);
      // A text key stands for its distinct values: one item for each.
      if (typeof raw === 'string') {
        if (!seen.has(raw)) {
          seen.add(raw);
          chosen.add(index);
        }
        return;
      }
      if (best.length === per_key && raw <= best[best.length - 1].value) return;
      best.push({ index, value: raw });
      best.sort((a, b) => b.value - a.value);
      if (best.length > per_key) best.pop();
    });
    for (const { index } of best) chosen.add(index);
  }
  return [...chosen].sort((a, b) => a - b);
}
