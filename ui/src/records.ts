// The records as the core sends and receives them (camelCase keys).

export type ApartmentColor = 'sage' | 'blue' | 'terracotta' | 'lavender';

export interface Apartment {
  id: number | null;
  name: string;
  adults: number;
  children: number;
  color: ApartmentColor;
  archived: boolean;
  defaultAdults?: number | null;
  defaultChildren?: number | null;
}

export interface Booking {
  id: number | null;
  apartmentId: number;
  guest: string;
  email: string;
  phone: string;
  country: string;
  source: string;
  arrival: string;
  departure: string;
  adults: number;
  children: number;
  totalCents: number;
  depositCents: number;
  depositPaid: boolean;
  balancePaid: boolean;
  currency: string;
  notes: string;
  cancelled: boolean;
  pricingSnapshot?: string | null;
}

export interface LoadedData {
  apartments: Apartment[];
  bookings: Booking[];
  databasePath: string;
}

/** The guest counts a new reservation of this apartment starts with. */
export function default_guest_counts(apartment: Apartment): { adults: number; children: number } {
  return {
    adults: apartment.defaultAdults ?? Math.min(apartment.adults, 2),
    children: apartment.defaultChildren ?? 0,
  };
}

// ---- seasonal pricing ----

/** A pricing period that repeats every year; both days "MM-DD", inclusive. */
export interface Period {
  id: number | null;
  name: string;
  startDay: string;
  endDay: string;
}

/** The nightly price of one apartment in one period. */
export interface Rate {
  apartmentId: number;
  periodId: number;
  cents: number;
}

export interface Night {
  date: string;
  period: string;
  cents: number;
}

/** The price of a stay; its compact JSON text is a reservation's saved quote. */
export interface Quote {
  advancePercentBps: number | null;
  depositCents: number | null;
  apartmentId: number;
  arrival: string;
  departure: string;
  totalCents: number;
  nights: Night[];
}

/** The whole price list (snake_case keys, as the core sends it). */
export interface PricingData {
  advance_percent_bps: number;
  periods: Period[];
  rates: Rate[];
}
