import { afterEach, describe, expect, it } from 'vitest';
import { CroatianDictionary } from '../../src/i18n/croatian_dictionary';
import {
  LANGUAGE_STORAGE_KEY,
  current_language,
  set_language,
  start_language,
  stored_language,
  subscribe_language,
  translate,
  ui_locale,
} from '../../src/i18n/language';

const storage = (value: string | null) => ({
  getItem: (key: string) => (key === LANGUAGE_STORAGE_KEY ? value : null),
});

afterEach(() => {
  start_language(storage(null));
});

describe('the start language', () => {
  it.each([
    [null, 'en'],
    ['hr', 'hr'],
    ['en', 'en'],
    ['HR', 'en'],
    ['hr-HR', 'en'],
    [' hr', 'en'],
    ['', 'en'],
    ['"hr"', 'en'],
  ])('stored %j starts in %s', (value, language) => {
    expect(stored_language(storage(value))).toBe(language);
    expect(start_language(storage(value))).toBe(language);
    expect(current_language()).toBe(language);
    expect(ui_locale()).toBe(language === 'hr' ? 'hr-HR' : 'en-GB');
  });

  it('is English without storage or when reading it throws', () => {
    expect(stored_language(null)).toBe('en');
    expect(
      stored_language({
        getItem: () => {
          throw new Error('SecurityError');
        },
      }),
    ).toBe('en');
  });
});

describe('translate', () => {
  it('gives every text unchanged in English', () => {
    start_language(storage('en'));
    for (const text of ['Calendar', '  Calendar ', 'Status', 'Keyfold', '']) expect(translate(text)).toBe(text);
  });

  it.each([
    ['Calendar', 'Kalendar'],
    ['  Calendar\t', 'Kalendar'],
    ['\u00a0Try again\n', 'Pokušaj ponovo'],
    ['Keyfold', 'Keyfold'],
    ['KEYFOLD', 'KEYFOLD'],
    ['  IBAN ', '  IBAN '],
    ['Document settings', 'Document settings'],
    ['calendar', 'calendar'],
    ['Status', 'Status'],
    ['/', '/'],
    ['·', '·'],
    ['constructor', 'constructor'],
    ['toString', 'toString'],
    ['__proto__', '__proto__'],
    ['RESERVATIONS', 'REZERVACIJE'],
    ['Reservations', 'Rezervacije'],
    ['reservations', 'rezervacija'],
    ['OUTSTANDING', 'PREOSTALO ZA UPLATU'],
    ['Outstanding', 'Preostalo'],
    ['Archived', 'Arhiviran'],
    ['Search guest, apartment, or source…', 'Pretraži gosta, apartman ili izvor…'],
    ['Search guest, apartment, or source...', 'Search guest, apartment, or source...'],
    ['We couldn’t open your workspace', 'Nije moguće otvoriti podatke'],
    ["We couldn't open your workspace", "We couldn't open your workspace"],
  ])('in Croatian gives %j as %j', (text, shown) => {
    start_language(storage('hr'));
    expect(translate(text)).toBe(shown);
  });
});

describe('set_language', () => {
  it('switches, stores, sets nothing else and tells every subscriber', () => {
    const written: Array<[string, string]> = [];
    const page = globalThis as { localStorage?: unknown };
    page.localStorage = {
      getItem: () => null,
      setItem: (key: string, value: string) => written.push([key, value]),
    };
    let calls = 0;
    const unsubscribe = subscribe_language(() => {
      calls += 1;
      expect(current_language()).toBe('hr');
    });
    try {
      set_language('hr');
      expect(translate('Pricing')).toBe('Cjenik');
      expect(ui_locale()).toBe('hr-HR');
      expect(written).toEqual([[LANGUAGE_STORAGE_KEY, 'hr']]);
      expect(calls).toBe(1);
    } finally {
      unsubscribe();
      delete page.localStorage;
    }
  });

  it('still switches when the storage refuses the write', () => {
    const page = globalThis as { localStorage?: unknown };
    page.localStorage = {
      getItem: () => null,
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    };
    try {
      set_language('hr');
      expect(current_language()).toBe('hr');
    } finally {
      delete page.localStorage;
    }
  });
});

// The keys as the views pass them, in the dictionary's order.
const KEYS = [
  'Arrival year', 'All years', 'All apartments', 'Active reservations matching filters', 'Search reservations',
  'Calendar', 'Reservations', 'Apartments', 'Payments', 'Backup & Restore', 'Pricing', 'Documents',
  'Your workspace', 'WORKSPACE', 'YOUR BOOKING NOTEBOOK', 'Every stay, in one place.', 'Your reservations.',
  'A place for every guest.', 'Keep track of payments.', 'Room to plan. Time to welcome your guests.',
  'Guest details, stay dates, and payments, together.', 'Manage your spaces and guest capacity.',
  'See what’s received and what’s still outstanding.', 'New reservation', 'Add apartment', 'Add an apartment',
  'Edit apartment', 'Save apartment', 'Apartment name', 'Default adults', 'Default children',
  'Used for new reservations when guest counts are omitted.', 'Assistant integration',
  'Keyfold Desktop manages apartments, reservations, seasonal prices, payments, vouchers, invoices and backups.',
  'The optional Keyfold Assistant plugin uses validated local actions. Your database upgrades automatically when you open a newer version.',
  'Adult capacity', 'Children capacity', 'Calendar color', 'Sage green', 'Coastal blue', 'Terracotta', 'Lavender',
  'Today', 'Previous month', 'Next month', 'RESERVATIONS', 'BOOKED NIGHTS', 'BOOKING VALUE', 'OUTSTANDING',
  'Stays touching this month', 'Across your apartments', 'Full value of these stays', 'Still due on these stays',
  'Reservation', 'Departure day is available for the next guest', 'Next arrivals', 'LOOKING AHEAD',
  'View all reservations', 'No upcoming arrivals yet. Your next guests will appear here.',
  'Your reservations stay on this computer.', 'Keyfold · Desktop preview', 'Just on this computer',
  'Private. Local. Yours.', 'About this version', 'Your first apartment starts here',
  'Add a space, then make room for your first reservation.', 'Add your first apartment', 'Make yourself at home',
  'Add your apartments to start managing reservations.', 'Active', 'Archived', 'reservations', 'adults',
  'children', 'guests', 'nights', 'Reservation details', 'A new reservation', 'THE STAY', 'Apartment', 'Arrival',
  'Departure', 'Adults', 'Children', 'YOUR GUEST', 'Guest name', 'Full name', 'Email', 'Phone', 'Country',
  'Booking source', 'PRICE & PAYMENTS', 'EUR · manually agreed price', 'Booking total (€)',
  'Deposit requested (€)', 'Deposit received', 'Remaining balance received', 'Notes',
  'Arrival details, special requests…', 'Reservation cancelled',
  'Cancellation frees these dates and keeps the reservation in your history. Save to apply.',
  'Save cancelled reservation', 'Save reservation', 'Saving…', 'Cancel', 'Close', 'Close dialog',
  'Reservation saved', 'Apartment saved', 'Show cancelled', 'Guest / apartment', 'Stay', 'Guests', 'Total',
  'Outstanding', 'Status', 'Open', 'Paid', 'Unpaid', 'Part paid', 'Cancelled', 'TOTAL BOOKING VALUE',
  'All active reservations', 'RECEIVED', 'Portions marked as paid', 'Across all active reservations',
  'Reservations with a balance due', 'Nothing here just yet', 'Reservations matching this view will appear here.',
  'Search guest, apartment, or source…', 'No active apartments',
  'Restore an apartment from the Apartments screen to add reservations.',
  'Archive apartment (keep reservation history)', 'We couldn’t open your workspace', 'Try again',
  'Opening your local workspace…', 'APARTMENT', 'Business name', 'Property address', 'Owner name',
  'Owner address', 'Tax ID / OIB', 'Website', 'Bank name', 'Voucher note', 'Invoice note', 'Save voucher PDF',
  'Email voucher', 'Save invoice PDF', 'Email invoice',
];

// Croatian texts fixed elsewhere: the telling rows, and the labels other screens show.
const PINNED: Record<string, string> = {
  Calendar: 'Kalendar', Reservations: 'Rezervacije', Apartments: 'Apartmani', Payments: 'Plaćanja',
  Documents: 'Dokumenti', Pricing: 'Cjenik', 'Backup & Restore': 'Sigurnosna kopija i vraćanje',
  'Your workspace': 'Vaš radni prostor', 'YOUR BOOKING NOTEBOOK': 'VAŠA KNJIGA REZERVACIJA',
  'Keyfold · Desktop preview': 'Keyfold · Radna verzija',
  'Keyfold Desktop manages apartments, reservations, seasonal prices, payments, vouchers, invoices and backups.':
    'Keyfold Desktop upravlja apartmanima, rezervacijama, sezonskim cijenama, uplatama, vaučerima, računima i sigurnosnim kopijama.',
  'LOOKING AHEAD': 'USKORO', 'Make yourself at home': 'Dobro došli',
  'We couldn’t open your workspace': 'Nije moguće otvoriti podatke', 'Try again': 'Pokušaj ponovo',
  OUTSTANDING: 'PREOSTALO ZA UPLATU', Outstanding: 'Preostalo', Active: 'Aktivan', Archived: 'Arhiviran',
  reservations: 'rezervacija', adults: 'odraslih', children: 'djece', guests: 'gostiju', nights: 'noćenja',
  Paid: 'Plaćeno', Unpaid: 'Neplaćeno', 'Part paid': 'Djelomično plaćeno', Cancelled: 'Otkazano',
  Cancel: 'Odustani', 'Sage green': 'Zelena', 'Coastal blue': 'Plava', Terracotta: 'Terakota',
  Lavender: 'Ljubičasta', Email: 'E-pošta', 'Booking total (€)': 'Ukupna cijena (€)',
  'Business name': 'Naziv objekta / tvrtke', 'Tax ID / OIB': 'Porezni broj / OIB',
  'Save voucher PDF': 'Spremi potvrdu PDF', 'Email invoice': 'Pošalji račun e-poštom', Status: 'Status',
  'Property address': 'Adresa objekta', 'Owner name': 'Ime vlasnika', 'Owner address': 'Adresa vlasnika',
  Phone: 'Telefon', Website: 'Web-stranica', 'Bank name': 'Naziv banke',
  'Email voucher': 'Pošalji potvrdu e-poštom', 'Save invoice PDF': 'Spremi račun PDF',
};

describe('CroatianDictionary', () => {
  it('holds exactly the 150 keys, in order, each once and trimmed', () => {
    expect(KEYS).toHaveLength(150);
    expect([...CroatianDictionary.keys()]).toEqual(KEYS);
    for (const key of KEYS) expect(key).toBe(key.trim());
  });

  it('keeps the pinned Croatian texts', () => {
    for (const [english, croatian] of Object.entries(PINNED)) expect([english, CroatianDictionary.get(english)]).toEqual([english, croatian]);
  });

  it('has no empty text, maps only "Status" to itself and shares only the three listed texts', () => {
    const keysByValue = new Map<string, string[]>();
    for (const [english, croatian] of CroatianDictionary) {
      expect(croatian.trim()).not.toBe('');
      expect(croatian).toBe(croatian.trim());
      if (english !== 'Status') expect(croatian).not.toBe(english);
      keysByValue.set(croatian, [...(keysByValue.get(croatian) ?? []), english]);
    }
    const shared = [...keysByValue].filter(([, keys]) => keys.length > 1);
    expect(Object.fromEntries(shared)).toEqual({
      'Nova rezervacija': ['New reservation', 'A new reservation'],
      'Dodaj apartman': ['Add apartment', 'Add an apartment'],
      'Sve aktivne rezervacije': ['All active reservations', 'Across all active reservations'],
    });
  });

  it('keeps the typographic characters of its keys', () => {
    for (const [english, croatian] of CroatianDictionary) {
      for (const mark of ['…', '·', '€']) {
        if (english.includes(mark)) expect([english, croatian.includes(mark)]).toEqual([english, true]);
      }
    }
  });
});
