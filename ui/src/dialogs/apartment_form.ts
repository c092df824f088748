// How the apartment dialog changes its edited record.
import type { Apartment } from '../records';

export type CapacityField = 'adults' | 'children';

/**
 * A new capacity, with its default count clamped to it. The clamp runs on every keystroke, so
 * typing 12 over 6 passes through 1; from then on the default is an explicit number.
 */
export function with_capacity(apartment: Apartment, field: CapacityField, capacity: number): Apartment {
  if (field === 'adults') {
    return { ...apartment, adults: capacity, defaultAdults: Math.min(apartment.defaultAdults ?? 2, capacity) };
  }
  return { ...apartment, children: capacity, defaultChildren: Math.min(apartment.defaultChildren ?? 0, capacity) };
}
