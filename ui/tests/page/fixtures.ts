// Records for the fake bridge, built in code.
import type { Apartment, Booking, LoadedData } from '../../src/records';

let next_id = 1;

export function apartment(fields: Partial<Apartment> & { name: string }): Apartment {
  return {
    id: next_id++,
    adults: 4,
    children: 2,
    color: 'sage',
    archived: false,
    defaultAdults: null,
    defaultChildren: null,
    ...fields,
  };
}

export function booking(apartment_id: number | null, fields: Partial<Booking> & { guest: string; arrival: string; departure: string }): Booking {
  return {
    id: next_id++,
    apartmentId: apartment_id ?? 0,
    email: '',
    phone: '',
    country: '',
    source: 'Direct',
    adults: 2,
    children: 0,
    totalCents: 50000,
    depositCents: 15000,
    depositPaid: false,
    balancePaid: false,
    currency: 'EUR',
    notes: '',
    cancelled: false,
    pricingSnapshot: null,
    ...fields,
  };
}

/** Orders as the core does: apartments in use then archived, by name; stays by arrival, then id. */
export function loaded(apartments: Apartment[], bookings: Booking[], databasePath = '/home/owner/.local/share/app.keyfold.Keyfold/keyfold.sqlite'): LoadedData {
  const by_name = (a: Apartment, b: Apartment) => a.name.toLowerCase().localeCompare(b.name.toLowerCase());
  return {
    apartments: [...apartments.filter((a) => !a.archived).sort(by_name), ...apartments.filter((a) => a.archived).sort(by_name)],
    bookings: [...bookings].sort((a, b) => (a.arrival < b.arrival ? -1 : a.arrival > b.arrival ? 1 : (a.id ?? 0) - (b.id ?? 0))),
    databasePath,
  };
}
