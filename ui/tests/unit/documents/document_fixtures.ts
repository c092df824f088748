// Inputs for rendering tests: a reservation, full settings and the shipped font.
import { readFileSync } from 'node:fs';
import { NOTO_SANS_PATH } from '../../../fonts/noto_sans_font';
import type { Booking } from '../../../src/records';
import type { RenderInput } from '../../../src/documents/render_document';

export const FONT_BYTES = new Uint8Array(readFileSync(NOTO_SANS_PATH));

export function booking(changes: Partial<Booking> = {}): Booking {
  return {
    id: 12,
    apartmentId: 1,
    guest: 'Ana Horvat',
    email: 'ana@example.com',
    phone: '+385 91 000 0000',
    country: 'Croatia',
    source: 'Direct',
    arrival: '2026-07-01',
    departure: '2026-07-04',
    adults: 2,
    children: 1,
    totalCents: 100000,
    depositCents: 30000,
    depositPaid: false,
    balancePaid: false,
    currency: 'EUR',
    notes: '',
    cancelled: false,
    pricingSnapshot: null,
    ...changes,
  };
}

export const FULL_TEMPLATE = {
  'Business name': 'Villa Sage',
  'Property address': 'Obala 1, Split',
  'Owner name': 'Ivo Ivić',
  'Owner address': 'Ulica 2, Zagreb',
  'Tax ID / OIB': '12345678901',
  Phone: '+385 1 234 5678',
  Email: 'owner@example.com',
  Website: 'villa.example.com',
  'Bank name': 'Prva banka',
  IBAN: 'HR1210010051863000160',
  SWIFT: 'PBZGHR2X',
  'Map link': 'https://maps.example.com/?q=villa',
  'English note': 'Thank you for staying with us.',
  'Croatian note': 'Hvala na boravku.',
  additionalLanguage: '',
};

export function render_input(changes: Partial<RenderInput> = {}): RenderInput {
  return {
    booking: booking(),
    apartment: 'Sea View',
    template: FULL_TEMPLATE,
    kind: 'voucher',
    number: '7/2026',
    issueDate: '2026-06-15',
    details: { guestAddress: '', advanceDueDate: '2026-06-20' },
    font: FONT_BYTES,
    ...changes,
  };
}
