// The rows of a long table drawn at a time: those near the viewport, found again on every
// scroll and resize, and the row holding the focus. Tab past a drawn edge draws the next row
// and moves the focus there, so the keyboard reaches every row as if all were drawn.
import type { RefObject } from 'preact';
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { drawn_indexes, FIRST_RANGE, OVERSCAN_ROWS, range_to_draw, rows_in_view, type RowRange } from './row_window';

/** A row's height before one is measured (the style sheet's row). */
const ESTIMATED_PITCH = 67;

export interface RowWindow {
  /** The row indexes to draw, ascending. */
  indexes: number[];
  /** A row's height in pixels, for the space of the rows left out. */
  pitch: number;
  on_key_down: (event: KeyboardEvent) => void;
  on_focus_in: (event: FocusEvent) => void;
  on_focus_out: () => void;
}

/** The index a drawn row carries (`data-index`), for an element inside it. */
function row_index(target: EventTarget | null): number | null {
  const row = target instanceof Element ? target.closest('tr[data-index]') : null;
  return row ? Number(row.getAttribute('data-index')) : null;
}

/**
 * The drawn rows of `count` rows in `body`, whose rows each carry their index as `data-index`.
 * `key_of(index)` names a row across changes of the list, so the focused row stays drawn.
 */
export function useRowWindow(count: number, body: RefObject<HTMLTableSectionElement>, key_of: (index: number) => unknown, index_of: (key: unknown) => number): RowWindow {
  const [range, set_range] = useState<RowRange>(FIRST_RANGE);
  const [pitch, set_pitch] = useState(ESTIMATED_PITCH);
  const [focused_key, set_focused_key] = useState<unknown>(null);
  const pending_focus = useRef<number | null>(null);
  const focused = focused_key === null ? null : index_of(focused_key);
  const indexes = drawn_indexes(range, focused !== null && focused >= 0 ? focused : null, count);
  const latest = useRef({ count, range, pitch, indexes });
  latest.current = { count, range, pitch, indexes };

  // Measures the drawn rows and asks for the range in view; draws again only on a change.
  const measure = useCallback(() => {
    const tbody = body.current;
    if (!tbody) return;
    const { count, range, pitch } = latest.current;
    const rows = tbody.querySelectorAll<HTMLTableRowElement>(':scope > tr[data-index]');
    let measured = pitch;
    let top = tbody.getBoundingClientRect().top;
    const in_range = Array.from(rows).filter((row) => {
      const index = Number(row.dataset.index);
      return index >= range.start && index < range.end;
    });
    if (in_range.length > 0) {
      const first = in_range[0];
      const last = in_range[in_range.length - 1];
      const first_top = first.getBoundingClientRect().top;
      const span = Number(last.dataset.index) - Number(first.dataset.index);
      measured = span > 0 ? (last.getBoundingClientRect().top - first_top) / span : first.getBoundingClientRect().height;
      if (!(measured > 0)) measured = pitch;
      top = first_top - Number(first.dataset.index) * measured;
    }
    const next = range_to_draw(range, rows_in_view(count, measured, top, window.innerHeight), count);
    if (next !== range) set_range(next);
    if (Math.abs(measured - pitch) > 0.01) set_pitch(measured);
  }, [body]);

  // After every drawing: the rows now drawn may show that another range is in view.
  useLayoutEffect(() => {
    measure();
    const pending = pending_focus.current;
    if (pending !== null && latest.current.indexes.includes(pending)) {
      pending_focus.current = null;
      body.current?.querySelector<HTMLElement>(`:scope > tr[data-index="${pending}"] button`)?.focus();
    }
  });

  useEffect(() => {
    let frame = 0;
    const soon = () => {
      if (frame === 0) frame = requestAnimationFrame(() => ((frame = 0), measure()));
    };
    // Captured on the document: a scroll of any box that holds the table counts too.
    document.addEventListener('scroll', soon, { capture: true, passive: true });
    window.addEventListener('resize', soon);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener('scroll', soon, { capture: true });
      window.removeEventListener('resize', soon);
    };
  }, [measure]);

  const on_key_down = useCallback(
    (event: KeyboardEvent) => {
      if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
      const index = row_index(event.target);
      if (index === null) return;
      const next = index + (event.shiftKey ? -1 : 1);
      const { count, indexes } = latest.current;
      if (next < 0 || next >= count || indexes.includes(next)) return;
      event.preventDefault();
      pending_focus.current = next;
      set_range({ start: Math.max(0, next - OVERSCAN_ROWS), end: Math.min(count, next + OVERSCAN_ROWS + 1) });
    },
    [],
  );

  const on_focus_in = useCallback(
    (event: FocusEvent) => {
      const index = row_index(event.target);
      set_focused_key(index === null ? null : key_of(index));
    },
    [key_of],
  );

  // Read once the focus has moved: a window that loses the focus keeps its focused element.
  const on_focus_out = useCallback(() => {
    setTimeout(() => {
      if (row_index(document.activeElement) === null || !body.current?.contains(document.activeElement)) set_focused_key(null);
    }, 0);
  }, [body]);

  return { indexes, pitch, on_key_down, on_focus_in, on_focus_out };
}
