// The Pricing screen's and the quote panel's texts, as English / Croatian pairs.
export type TextPair = readonly [english: string, croatian: string];

export const PRICING_TEXTS = {
  explanation: [
    'Periods repeat each year. Start and end days are inclusive; checkout is not charged. A blank rate means the period is not assigned to that apartment.',
    'Razdoblja se ponavljaju svake godine. Početni i završni dan su uključeni. Noć odlaska se ne naplaćuje. Prazna cijena znači da razdoblje nije dodijeljeno apartmanu.',
  ],
  advanceLabel: ['Default advance payment (%)', 'Zadani predujam (%)'],
  advanceButton: ['Save advance percentage', 'Spremi predujam'],
  advanceNote: [
    'Applied when calculating new prices. Existing reservations keep their saved percentage and amount.',
    'Primjenjuje se pri izračunu novih cijena. Postojeće rezervacije zadržavaju spremljeni postotak i iznos.',
  ],
  newPeriod: ['New pricing period', 'Novo razdoblje'],
  nameLabel: ['Period name', 'Naziv razdoblja'],
  startLabel: ['From (month-day)', 'Od (mjesec-dan)'],
  endLabel: ['Through (month-day)', 'Do (mjesec-dan)'],
  dayHint: ['MM-DD', 'MM-DD'],
  rateLabel: ['EUR / night', 'EUR / noć'],
  rateHint: ['Not assigned', 'Nije dodijeljeno'],
  savePrices: ['Save prices', 'Spremi cijene'],
  cancel: ['Cancel', 'Odustani'],
  periodHeading: ['Period', 'Razdoblje'],
  datesHeading: ['Dates', 'Datumi'],
  actionsHeading: ['Actions', 'Radnje'],
  edit: ['Edit', 'Uredi'],
  delete: ['Delete', 'Izbriši'],
  empty: ['Add a period such as June or Top season.', 'Dodajte razdoblje, npr. Lipanj ili Glavna sezona.'],
  deleteQuestion: [
    'Delete this period and its rates? Saved reservation prices remain unchanged.',
    'Izbrisati razdoblje i cjenik? Spremljene cijene rezervacija ostaju nepromijenjene.',
  ],
  quoteButton: ['Recalculate using current prices', 'Izračunaj prema trenutačnom cjeniku'],
  quoteQuestion: ['Replace saved prices with current rates?', 'Zamijeniti spremljene cijene trenutačnim cjenikom?'],
  savedQuote: [
    'Saved prices: later price-list changes do not change this reservation.',
    'Spremljene cijene: kasnije promjene cjenika ne mijenjaju rezervaciju.',
  ],
  manualAmount: [
    'Manual amount. Choose recalculation to apply seasonal rates.',
    'Ručni iznos. Odaberite izračun za primjenu sezonskih cijena.',
  ],
  savedAdvance: ['Saved advance', 'Spremljeni predujam'],
} satisfies Record<string, TextPair>;

// The same in both languages.
export const ARCHIVED_MARK = ' (archived)';
export const NO_RATE = '—';
