// The seven screens, in sidebar order.
export type ScreenName = 'Calendar' | 'Reservations' | 'Apartments' | 'Payments' | 'Documents' | 'Pricing' | 'Backup & Restore';

export interface ScreenInfo {
  name: ScreenName;
  heading: string; // through translate
  // Fixed text, or an English / Croatian pair.
  subtitle: string | [string, string];
}

export const SCREENS: ScreenInfo[] = [
  { name: 'Calendar', heading: 'Every stay, in one place.', subtitle: 'Room to plan. Time to welcome your guests.' },
  { name: 'Reservations', heading: 'Your reservations.', subtitle: 'Guest details, stay dates, and payments, together.' },
  { name: 'Apartments', heading: 'A place for every guest.', subtitle: 'Manage your spaces and guest capacity.' },
  { name: 'Payments', heading: 'Keep track of payments.', subtitle: 'See what’s received and what’s still outstanding.' },
  { name: 'Documents', heading: 'Document settings', subtitle: 'Set up the details used on guest vouchers and invoices.' },
  { name: 'Pricing', heading: 'Pricing', subtitle: ['Seasonal rates for each apartment.', 'Sezonske cijene po apartmanu.'] },
  {
    name: 'Backup & Restore',
    heading: 'Backup & Restore',
    subtitle: ['Keep a safe copy of your records.', 'Sačuvajte i vratite svoju evidenciju.'],
  },
];

/** Choosing one of these screens in the sidebar also empties the search text. */
export const SCREENS_THAT_CLEAR_SEARCH: ReadonlySet<ScreenName> = new Set([
  'Calendar',
  'Apartments',
  'Documents',
  'Pricing',
  'Backup & Restore',
]);
