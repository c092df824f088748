import { describe, expect, it } from 'vitest';
import {
  advance_percent_text,
  fill_payment_terms,
  format_document_date,
  format_document_money,
  guest_block,
  price_groups,
} from '../../../src/documents/document_text';
import { default_payment_terms, normalize_template, read_snapshot } from '../../../src/documents/template';
import { wrap_lines } from '../../../src/documents/wrap_lines';
import { booking } from './document_fixtures';

describe('normalize_template', () => {
  const EN = default_payment_terms.english;
  const HR = default_payment_terms.croatian;
  it.each([
    ['nothing stored', {}, { additionalLanguage: '', 'English note': '', 'Croatian note': '', 'English payment terms': EN, 'Croatian payment terms': HR }],
    [
      'legacy keys fill the new ones and stay',
      { language: 'hr', 'Voucher note': 'Old note' },
      { language: 'hr', 'Voucher note': 'Old note', additionalLanguage: 'hr', 'English note': 'Old note', 'Croatian note': '', 'English payment terms': EN, 'Croatian payment terms': HR },
    ],
    [
      'empty texts stay empty, null is filled',
      { language: 'hr', additionalLanguage: '', 'Voucher note': null, 'English payment terms': '', 'Croatian payment terms': null },
      { language: 'hr', additionalLanguage: '', 'Voucher note': null, 'English note': '', 'Croatian note': '', 'English payment terms': '', 'Croatian payment terms': HR },
    ],
    [
      'set keys and unknown keys stay as they are',
      { additionalLanguage: 'hr', 'English note': ' a ', 'Croatian note': 'b', 'English payment terms': 'x', 'Croatian payment terms': 'y', extra: [1] },
      { additionalLanguage: 'hr', 'English note': ' a ', 'Croatian note': 'b', 'English payment terms': 'x', 'Croatian payment terms': 'y', extra: [1] },
    ],
    ['a language other than "hr" gives English only', { language: 'HR' }, { language: 'HR', additionalLanguage: '', 'English note': '', 'Croatian note': '', 'English payment terms': EN, 'Croatian payment terms': HR }],
    ['a non-object counts as empty', [1, 2], { additionalLanguage: '', 'English note': '', 'Croatian note': '', 'English payment terms': EN, 'Croatian payment terms': HR }],
  ])('%s', (_name, stored, expected) => {
    const before = JSON.stringify(stored);
    expect(normalize_template(stored)).toStrictEqual(expected);
    expect(JSON.stringify(stored)).toBe(before);
  });

  it('keeps the stored key order and appends the filled keys', () => {
    expect(Object.keys(normalize_template({ signature: '', 'Owner name': 'A' }))).toStrictEqual([
      'signature',
      'Owner name',
      'additionalLanguage',
      'English note',
      'Croatian note',
      'English payment terms',
      'Croatian payment terms',
    ]);
  });
});

describe('read_snapshot', () => {
  it.each([
    ['details of another type', { details: 'x', issueDate: '2026-01-02' }, {}, '2026-01-02'],
    ['details null, issueDate missing', { details: null }, {}, ''],
    ['issueDate null, details an array', { issueDate: null, details: [1] }, {}, ''],
    ['members of other types', { issueDate: 2026, apartment: 5, details: { guestAddress: 3 } }, { guestAddress: 3 }, ''],
  ])('%s still reads', (_name, stored, details, issue_date) => {
    const snapshot = read_snapshot(stored);
    expect(snapshot.details).toStrictEqual(details);
    expect(snapshot.issueDate).toBe(issue_date);
    expect(snapshot.apartment).toBe('');
    expect(snapshot.template['English payment terms']).toBe(default_payment_terms.english);
    expect(guest_block(booking({ guest: 'G', country: 'C' }), snapshot.details)).toBe('G\nC');
  });

  it('reads the stored reservation member by member, other types counting as empty', () => {
    const stored = { ...booking(), id: '12', guest: 7, arrival: null, adults: 2.5, totalCents: '100', depositPaid: 1, cancelled: true, pricingSnapshot: {} };
    expect(read_snapshot({ booking: stored }).booking).toStrictEqual({
      ...booking(), id: null, guest: '', arrival: '', adults: 0, totalCents: 0, depositPaid: false, cancelled: true, pricingSnapshot: null,
    });
    expect(read_snapshot({ booking: booking() }).booking).toStrictEqual(booking());
  });
});

describe('document money and dates', () => {
  it.each([
    [123456, '1234.56 EUR'],
    [0, '0.00 EUR'],
    [5, '0.05 EUR'],
    [-150, '-1.50 EUR'],
    [10000000000, '100000000.00 EUR'],
  ])('%j cents print as %j', (cents, text) => {
    expect(format_document_money(cents)).toBe(text);
  });

  it.each([
    ['2026-07-01', '01.07.2026'],
    ['', '—'],
    [undefined, '—'],
    [null, '—'],
    [20260701, '—'],
  ])('%j prints as %j', (date, text) => {
    expect(format_document_date(date)).toBe(text);
  });
});

describe('advance_percent_text', () => {
  it.each([
    [30000, 100000, '30.0'],
    [0, 0, '0'],
    [0, 1000, '0.0'],
    [1, 3, '33.3'],
    [2, 3, '66.7'],
    [1, 8, '12.5'], // 12.5 exactly: one decimal already
    [1, 16, '6.3'], // 6.25 rounds half up
    [1, 1600, '0.1'], // 0.0625 -> 0.1
    [1, 2001, '0.0'], // 0.04997... stays down
    [1, 2000, '0.1'], // 0.05 exactly rounds up
    [100000, 100000, '100.0'],
    [9999999999, 10000000000, '100.0'],
    [3333333333, 10000000000, '33.3'],
  ])('%j of %j gives %j', (deposit, total, text) => {
    expect(advance_percent_text(deposit, total)).toBe(text);
  });
});

describe('fill_payment_terms', () => {
  const reservation = booking({ totalCents: 100000, depositCents: 30000 });
  it.each([
    ['{{advanceAmount}} by {{advanceDueDate}}, then {{remainingBalance}}', '2026-06-20', '300.00 EUR by 20.06.2026, then 700.00 EUR'],
    ['due {{advanceDueDate}}', '', 'due —'],
    ['{{}} {x} {{ {{advanceAmount}}', '', '{{}} {x} {{ 300.00 EUR'],
    ['{{{advanceAmount}}}', '', '{300.00 EUR}'],
    ['no variables', '', 'no variables'],
  ])('%j', (text, due, filled) => {
    expect(fill_payment_terms(text, reservation, due)).toBe(filled);
  });

  it.each([
    ['{{ advanceAmount }}', ' advanceAmount '],
    ['{{AdvanceAmount}}', 'AdvanceAmount'],
    ['ok {{advanceAmount}} then {{total}}', 'total'],
    ['{{toString}}', 'toString'],
  ])('%j stops with the name as written', (text, name) => {
    expect(() => fill_payment_terms(text, reservation, '')).toThrow(`Unknown payment-term variable: {{${name}}}`);
  });

  it('does not scan replaced values again', () => {
    expect(fill_payment_terms('{{advanceDueDate}}', reservation, '{{x}}')).toBe('{{x}}');
  });
});

describe('price_groups', () => {
  const quote = (cents: number[], total: number) =>
    JSON.stringify({ advancePercentBps: null, depositCents: null, apartmentId: 1, arrival: '2026-07-01', departure: '2026-07-04', totalCents: total, nights: cents.map((c, i) => ({ date: `2026-07-0${i + 1}`, period: 'P', cents: c })) });
  it.each([
    ['even split with a remainder, cheaper first', { totalCents: 1000 }, [{ n: 2, rate: 333 }, { n: 1, rate: 334 }]],
    ['a total the nights divide', { totalCents: 3000 }, [{ n: 3, rate: 1000 }]],
    ['a total of 0', { totalCents: 0 }, [{ n: 3, rate: 0 }]],
    ['a matching quote, by first occurrence', { totalCents: 32000, pricingSnapshot: quote([10000, 12000, 10000], 32000) }, [{ n: 2, rate: 10000 }, { n: 1, rate: 12000 }]],
    ['a total changed by hand', { totalCents: 33000, pricingSnapshot: quote([10000, 12000, 10000], 32000) }, [{ n: 3, rate: 11000 }]],
    ['a quote for other nights', { totalCents: 20000, pricingSnapshot: quote([10000, 10000], 20000) }, [{ n: 1, rate: 6666 }, { n: 2, rate: 6667 }]],
    // Unexpected quotes: the even split stands.
    ['a quote that is no object', { totalCents: 3000, pricingSnapshot: '[3000]' }, [{ n: 3, rate: 1000 }]],
    ['a quote whose nights are no list', { totalCents: 3000, pricingSnapshot: '{"totalCents":3000,"nights":"3"}' }, [{ n: 3, rate: 1000 }]],
    ['a night that is no object', { totalCents: 3000, pricingSnapshot: '{"totalCents":3000,"nights":[{"cents":1000},null,{"cents":1000}]}' }, [{ n: 3, rate: 1000 }]],
    ['a night whose cents are text', { totalCents: 3000, pricingSnapshot: '{"totalCents":3000,"nights":[{"cents":1000},{"cents":"1000"},{"cents":1000}]}' }, [{ n: 3, rate: 1000 }]],
    ['a night whose cents have a fraction', { totalCents: 3000, pricingSnapshot: '{"totalCents":3000,"nights":[{"cents":999.5},{"cents":1000.5},{"cents":1000}]}' }, [{ n: 3, rate: 1000 }]],
  ])('%s', (_name, changes, groups) => {
    expect(price_groups(booking(changes))).toStrictEqual(groups);
  });

  it('fails with the JSON reader message for a saved quote that is not JSON', () => {
    expect(() => price_groups(booking({ pricingSnapshot: '{bad' }))).toThrow(SyntaxError);
  });
});

describe('guest_block', () => {
  it.each([
    ['Ana', 'Croatia', { guestAddress: 'Ulica 1' }, 'Ana\nUlica 1'],
    ['Ana', 'Croatia', { guestAddress: '' }, 'Ana\nCroatia'],
    ['Ana', 'Croatia', {}, 'Ana\nCroatia'],
    ['Ana', '', { guestAddress: '' }, 'Ana'],
    ['', '', { guestAddress: 'Ulica 1' }, 'Ulica 1'],
    ['Ana', 'Croatia', 'not an object', 'Ana\nCroatia'],
  ])('%j, %j, %j', (guest, country, details, block) => {
    expect(guest_block(booking({ guest, country }), details)).toBe(block);
  });
});

describe('wrap_lines', () => {
  // One unit per character: the column width counts characters.
  const measure = (text: string) => [...text].length;
  it.each([
    ['one two three', 7, ['one two', 'three']],
    ['  lead\t\tand\u00a0 runs  ', 20, ['lead and runs']],
    ['a\n\nb', 5, ['a', '', 'b']],
    ['', 5, ['']],
    [undefined, 5, ['']],
    ['abcdefghij', 4, ['abcd', 'efgh', 'ij']],
    ['xy abcdefghij z', 4, ['xy', 'abcd', 'efgh', 'ij z']],
    ['exact fit', 9, ['exact fit']],
    ['\u{1F600}\u{1F600}\u{1F600}', 2, ['\u{1F600}\u{1F600}', '\u{1F600}']],
    ['wide', 0, ['w', 'i', 'd', 'e']],
    ['\n', 5, ['', '']],
  ])('%j at %j', (text, width, lines) => {
    expect(wrap_lines(text, width, 10, measure)).toStrictEqual(lines);
  });
});
