// Percentages travel as integer basis points: 100 to one per cent.

/** Basis points as a percentage: the shortest decimal with a point (1250 gives "12.5"). */
export function bps_text(bps: number): string {
  // Whole-number arithmetic, so that no binary fraction ever shows in the text.
  const magnitude = Math.abs(Math.trunc(bps));
  const fraction = String(magnitude % 100).padStart(2, '0').replace(/0+$/, '');
  return `${bps < 0 ? '-' : ''}${Math.floor(magnitude / 100)}${fraction === '' ? '' : `.${fraction}`}`;
}

/** A percentage typed into the advance input as basis points; rounding only absorbs float error. */
export function percent_bps(text: string): number {
  return Math.round(Number(text) * 100);
}
