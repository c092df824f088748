import { describe, expect, it } from 'vitest';
import { drawn_indexes, drawn_runs, OVERSCAN_ROWS, range_to_draw, rows_in_view, widest_items } from '../../src/calendar/row_window';

describe('the rows in view', () => {
  it.each([
    // The table's first row at the viewport's top: rows 0 to 9 of 50 px in a 500 px viewport.
    [{ count: 1000, pitch: 50, top: 0, height: 500 }, { start: 0, end: 10 }],
    // Scrolled by 1025 px: row 20 is half gone, row 30 half shows.
    [{ count: 1000, pitch: 50, top: -1025, height: 500 }, { start: 20, end: 31 }],
    // The table still below the viewport's top, partly shown.
    [{ count: 1000, pitch: 50, top: 300, height: 500 }, { start: 0, end: 4 }],
    // The table wholly below the viewport: none.
    [{ count: 1000, pitch: 50, top: 900, height: 500 }, { start: 0, end: 0 }],
    // Scrolled past the end: none, and never beyond the count.
    [{ count: 10, pitch: 50, top: -5000, height: 500 }, { start: 10, end: 10 }],
    [{ count: 10, pitch: 50, top: -300, height: 500 }, { start: 6, end: 10 }],
    [{ count: 0, pitch: 50, top: 0, height: 500 }, { start: 0, end: 0 }],
  ])('%o', ({ count, pitch, top, height }, expected) => {
    expect(rows_in_view(count, pitch, top, height)).toEqual(expected);
  });
});

describe('the range drawn', () => {
  const drawn = { start: 100, end: 160 };
  it('stays the same object while it holds every row in view', () => {
    expect(range_to_draw(drawn, { start: 100, end: 110 }, 1000)).toBe(drawn);
    expect(range_to_draw(drawn, { start: 150, end: 160 }, 1000)).toBe(drawn);
  });

  it('moves to the rows in view with the overscan on both sides once a row in view is missing', () => {
    expect(range_to_draw(drawn, { start: 155, end: 165 }, 1000)).toEqual({ start: 155 - OVERSCAN_ROWS, end: 165 + OVERSCAN_ROWS });
    expect(range_to_draw(drawn, { start: 0, end: 10 }, 1000)).toEqual({ start: 0, end: 10 + OVERSCAN_ROWS });
    expect(range_to_draw(drawn, { start: 990, end: 1000 }, 1000)).toEqual({ start: 990 - OVERSCAN_ROWS, end: 1000 });
  });

  it('shrinks with the list and to the viewport after a jump drew many rows', () => {
    expect(range_to_draw(drawn, { start: 100, end: 120 }, 130)).toEqual({ start: 100, end: 130 });
    const wide = { start: 0, end: 1000 };
    expect(range_to_draw(wide, { start: 500, end: 510 }, 1000)).toEqual({ start: 500 - OVERSCAN_ROWS, end: 510 + OVERSCAN_ROWS });
  });
});

describe('the rows drawn', () => {
  it('keeps the focused row drawn outside the range, in order, and the runs count the rows left out', () => {
    const indexes = drawn_indexes({ start: 50, end: 53 }, 7, 100);
    expect(indexes).toEqual([7, 50, 51, 52]);
    expect(drawn_runs(indexes)).toEqual([
      { skipped_before: 7, indexes: [7] },
      { skipped_before: 42, indexes: [50, 51, 52] },
    ]);
    expect(drawn_indexes({ start: 50, end: 53 }, 51, 100)).toEqual([50, 51, 52]);
    expect(drawn_indexes({ start: 50, end: 53 }, 120, 100)).toEqual([50, 51, 52]);
    expect(drawn_indexes({ start: 50, end: 80 }, null, 52)).toEqual([50, 51]);
    expect(drawn_runs([0, 1, 2])).toEqual([{ skipped_before: 0, indexes: [0, 1, 2] }]);
    expect(drawn_runs([])).toEqual([]);
  });
});

describe('the widest items', () => {
  const items = [
    { name: 'Ana', amount: 5, status: 'Paid' },
    { name: 'Bartholomew', amount: 1, status: 'Paid' },
    { name: 'Ivo', amount: 900, status: 'Unpaid' },
    { name: 'Eva', amount: 7, status: 'Paid' },
    { name: 'Maximiliana', amount: 2, status: 'Cancelled' },
  ];
  it('takes the largest of each number key and one item of each text value, each once, in order', () => {
    const keys = [(item: (typeof items)[number]) => item.name.length, (item: (typeof items)[number]) => item.amount, (item: (typeof items)[number]) => item.status];
    // Names: 1 and 4 (11 letters), then the first 3-letter name; amounts: 2, 3, 0; statuses: 0, 2, 4.
    expect(widest_items(items, keys, 3)).toEqual([0, 1, 2, 3, 4]);
    expect(widest_items(items, keys.slice(0, 2), 1)).toEqual([1, 2]);
    expect(widest_items(items, keys.slice(2), 1)).toEqual([0, 2, 4]);
    expect(widest_items([], keys)).toEqual([]);
  });
});
