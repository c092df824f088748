// Rendered vouchers and invoices, read back with poppler (pdfinfo, pdffonts, pdftotext,
// pdfimages) and mupdf (mutool trace, extract, show).
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import { DRAFT_NUMBER, render_document, type RenderInput } from '../../../src/documents/render_document';
import { booking, FONT_BYTES, FULL_TEMPLATE, render_input } from './document_fixtures';
import { image_data_url } from '../../test_images';
import { RenderedPdf } from '../../pdf_tools';

// A render runs as one long chain of promises: give the worker's event loop a turn after each
// test, so that the runner's progress messages are answered before their time-out on a busy machine.
afterEach(() => new Promise<void>((resolve) => setImmediate(resolve)));

const rendered: RenderedPdf[] = [];
afterAll(() => rendered.forEach((pdf) => pdf.dispose()));

async function render(changes: Partial<RenderInput> = {}): Promise<RenderedPdf> {
  const pdf = new RenderedPdf(await render_document(render_input(changes)));
  rendered.push(pdf);
  return pdf;
}

const BILINGUAL = { ...FULL_TEMPLATE, additionalLanguage: 'hr' };

/** The row lines of a layout text: label, at least two spaces, value. */
function rows(text: string): string[] {
  return text.split('\n').map((line) => line.trim().replace(/\s{2,}/g, ' | ')).filter((line) => line !== '');
}

describe('every document', () => {
  it.each(['voucher', 'invoice'])('%s: A4, one whole embedded font equal to the shipped file', async (kind) => {
    const pdf = await render({ kind });
    expect(pdf.page_sizes()).toStrictEqual(['595.28 x 841.89 pts (A4)']);
    const fonts = pdf.fonts();
    expect(fonts).toHaveLength(1);
    // name, type (2 words), encoding, emb, sub, uni
    expect(fonts[0].slice(0, 7)).toStrictEqual(['NotoSans-Regular', 'CID', 'TrueType', 'Identity-H', 'yes', 'no', 'yes']);
    const files = pdf.font_files();
    expect(files).toHaveLength(1);
    expect(files[0].equals(Buffer.from(FONT_BYTES))).toBe(true);
  });
});

describe('voucher', () => {
  const english_rows = [
    'Booking confirmation | 7/2026',
    'Date | 15.06.2026',
    'Guest and address | Ana Horvat',
    'Croatia',
    'Arrival | 01.07.2026',
    'Departure | 04.07.2026',
    'Apartment | Sea View',
    'Number of guests | 3',
    'Number of nights | 3',
    'Price per day | 333.33 EUR / 333.34 EUR',
    'Total price | 2 × 333.33 EUR = 666.66 EUR',
    '1 × 333.34 EUR = 333.34 EUR',
    'Total | 1000.00 EUR',
    'Advance | 30.0% 300.00 EUR',
    'Deposit due date | 20.06.2026',
    'Remaining balance | 700.00 EUR',
    'Payment terms',
    'The advance payment of 300.00 EUR must be received by 20.06.2026 to confirm the reservation. The remaining',
    'balance of 700.00 EUR is payable on arrival.',
    'Bank info for payment',
    'Name | Ivo Ivić',
    'Address | Ulica 2, Zagreb',
    'IBAN | HR1210010051863000160',
    'SWIFT | PBZGHR2X — Prva banka',
    'Thank you for staying with us.',
  ];

  it('prints its rows in English', async () => {
    const text = rows((await render()).layout_text());
    expect(text.slice(0, 6)).toStrictEqual([
      'Villa Sage | Ivo Ivić',
      'Obala 1, Split | Tax ID / OIB: 12345678901',
      'Map location: Open in Google Maps | Ulica 2, Zagreb',
      'Tel: +385 1 234 5678',
      'Email: owner@example.com',
      'Website: villa.example.com',
    ]);
    expect(text.slice(6)).toStrictEqual(english_rows);
  });

  it('prints its rows in English and Croatian', async () => {
    const text = rows((await render({ template: BILINGUAL, number: DRAFT_NUMBER })).layout_text());
    const joined = text.join('\n');
    for (const row of [
      '| Tax ID / OIB: 12345678901',
      'Tel / Tel: +385 1 234 5678',
      'Email / E-mail: owner@example.com',
      'Website / Web-stranica: villa.example.com',
      'Booking confirmation / Potvrda rezervacije | DRAFT / NACRT',
      'Date / Datum | 15.06.2026',
      'Guest and address / Gost i adresa | Ana Horvat',
      'Arrival / Dolazak | 01.07.2026',
      'Departure / Odlazak | 04.07.2026',
      'Apartment / Apartman | Sea View',
      'Number of guests / Broj gostiju | 3',
      'Number of nights / Broj noćenja | 3',
      'Price per day / Cijena po danu | 333.33 EUR / 333.34 EUR',
      'Total price / Ukupna cijena | 2 × 333.33 EUR = 666.66 EUR',
      'Total / Ukupno | 1000.00 EUR',
      'Advance / Akontacija | 30.0% 300.00 EUR',
      'Deposit due date / Rok uplate akontacije | 20.06.2026',
      'Remaining balance / Ostatak za platiti | 700.00 EUR',
      'Payment terms / Uvjeti plaćanja',
      'Predujam u iznosu od 300.00 EUR mora biti primljen do 20.06.2026 kako bi se potvrdila rezervacija. Preostali iznos',
      'Bank info for payment / Bankovni račun za plaćanje',
      'Name / Ime | Ivo Ivić',
      'Address / Adresa | Ulica 2, Zagreb',
      'IBAN | HR1210010051863000160',
      'SWIFT | PBZGHR2X — Prva banka',
      'Thank you for staying with us.\nHvala na boravku.',
    ]) {
      expect(joined).toContain(row);
    }
    expect(joined).toMatch(/^Map location: Open in Google Maps \/ Lokacija/m);
  });

  it('draws the header, the rule and the first rows where they belong', async () => {
    const { spans, strokes } = (await render()).trace();
    const at = (start: string) => spans.find((s) => s.text.startsWith(start))!;
    const place = (start: string) => [at(start).x, at(start).y, at(start).size];
    expect(place('Villa Sage')).toStrictEqual([42, 800, 15]);
    expect(place('Obala')).toStrictEqual([42, 782, 10]);
    expect(place('Map location')).toStrictEqual([42, 769, 9.5]);
    expect(place('Ivo Ivić')).toStrictEqual([310, 800, 12]);
    expect(place('Website')).toStrictEqual([310, 733, 9.5]);
    expect(strokes[0]).toStrictEqual({ page: 1, width: 0.7, colour: '.45 .45 .45', from: [42, 698.5], to: [553, 698.5] });
    expect(place('Booking confirmation')).toStrictEqual([42, 681.5, 10]);
    expect(place('7/2026')).toStrictEqual([287, 681.5, 10]);
    expect(place('Date')).toStrictEqual([42, 663.5, 10]);
    const total = spans.find((s) => s.text === 'Total')!;
    expect([total.x, total.size]).toStrictEqual([42, 11]);
    expect(spans.every((s) => s.page === 1)).toBe(true);
  });

  it('links the map and the website; a website without a scheme gets "https://"', async () => {
    const pdf = await render({ template: { ...FULL_TEMPLATE, 'Map link': 'HTTP://maps.example.com/x', Website: 'www.example.com/a b' } });
    expect(pdf.urls()).toStrictEqual(['HTTP://maps.example.com/x', 'https://www.example.com/a b']);
    const links = pdf.objects().filter((line) => line.includes('/Subtype/Link'));
    expect(links[0]).toContain('/Border[0 0 0]/Rect[42 756.5 282 780]');
    expect(links[1]).toContain('/Border[0 0 0]/Rect[310 720.5 553 744]');
    expect(pdf.layout_text()).toContain('Website: www.example.com/a b');
  });

  it('leaves out empty links and, with empty English terms, the whole terms section', async () => {
    const pdf = await render({
      template: { ...BILINGUAL, 'Map link': '', Website: '', 'English payment terms': '', 'Croatian payment terms': 'Rok je {{advanceDueDate}}' },
    });
    expect(pdf.urls()).toStrictEqual([]);
    const text = pdf.layout_text();
    expect(text).not.toContain('Payment terms');
    expect(text).not.toContain('Rok je');
  });

  it('prints "—" for an empty due date and "0%" for a total of 0', async () => {
    const text = rows(
      (await render({ booking: booking({ totalCents: 0, depositCents: 0 }), details: { guestAddress: 'Ulica 1, Beč' } })).layout_text(),
    ).join('\n');
    expect(text).toContain('Guest and address | Ana Horvat\nUlica 1, Beč');
    expect(text).toContain('Advance | 0% 0.00 EUR');
    expect(text).toContain('Deposit due date | —');
    expect(text).toContain('must be received by — to confirm');
    expect(text).toContain('Price per day | 0.00 EUR');
  });

  it('continues a long note on new A4 pages, never below the bottom margin', async () => {
    const note = Array.from({ length: 90 }, (_, i) => `Line ${i + 1} of a house rule that goes on and on.`).join('\n');
    const pdf = await render({ template: { ...FULL_TEMPLATE, 'English note': note, signature: image_data_url('png', 10, 10) } });
    expect(pdf.page_sizes()).toStrictEqual(Array(pdf.page_count()).fill('595.28 x 841.89 pts (A4)'));
    expect(pdf.page_count()).toBeGreaterThanOrEqual(2);
    const { spans, images } = pdf.trace();
    expect(Math.min(...spans.map((s) => s.y))).toBeGreaterThanOrEqual(48);
    expect(spans.find((s) => s.page === 2)!.y).toBe(800);
    // Line steps of 12.5 on every page, so no line was skipped or doubled.
    const lines = spans.filter((s) => s.text.startsWith('Line '));
    expect(lines.map((s) => s.text.split(' ')[1])).toStrictEqual(Array.from({ length: 90 }, (_, i) => String(i + 1)));
    expect(images[0].y).toBeGreaterThanOrEqual(48);
  });

  it('stops on an unknown payment-term variable', async () => {
    await expect(render_document(render_input({ template: { ...FULL_TEMPLATE, 'English payment terms': 'Pay {{ total }}' } }))).rejects.toThrow(
      new Error('Unknown payment-term variable: {{ total }}'),
    );
    // Croatian terms are not filled while the documents are English only.
    await expect(render_document(render_input({ template: { ...FULL_TEMPLATE, 'Croatian payment terms': '{{x}}' } }))).resolves.toBeInstanceOf(Array);
    await expect(render_document(render_input({ template: { ...BILINGUAL, 'Croatian payment terms': '{{x}}' } }))).rejects.toThrow('Unknown payment-term variable: {{x}}');
  });
});

describe('invoice', () => {
  it('prints its rows in English', async () => {
    const text = rows((await render({ kind: 'invoice' })).layout_text());
    expect(text).toStrictEqual([
      'INVOICE',
      'Invoice no. | 7/2026',
      'Issue date | 15.06.2026',
      'ISSUER | CUSTOMER',
      'Villa Sage | Ana Horvat',
      'Ivo Ivić | Croatia',
      'Ulica 2, Zagreb',
      'Obala 1, Split',
      'OIB: 12345678901',
      'Service | Accommodation — Sea View',
      'Period | 01.07.2026 – 04.07.2026',
      'Guests | 3',
      'Description | Qty | Price | Total',
      'Accommodation | 2 | 333.33 EUR | 666.66 EUR',
      'Accommodation | 1 | 333.34 EUR | 333.34 EUR',
      'TOTAL | 1000.00 EUR',
      'Thank you for staying with us.',
      'Responsible person: Ivo Ivić',
    ]);
  });

  it('prints its rows in English and Croatian', async () => {
    const text = rows((await render({ kind: 'invoice', template: BILINGUAL, number: DRAFT_NUMBER })).layout_text());
    expect(text).toStrictEqual([
      'INVOICE / RAČUN',
      'Invoice no. / Broj računa | DRAFT / NACRT',
      'Issue date / Datum izdavanja | 15.06.2026',
      'ISSUER / IZDAVATELJ | CUSTOMER / GOST',
      'Villa Sage | Ana Horvat',
      'Ivo Ivić | Croatia',
      'Ulica 2, Zagreb',
      'Obala 1, Split',
      'OIB: 12345678901',
      'Service / Usluga | Accommodation / Smještaj — Sea View',
      'Period / Razdoblje | 01.07.2026 – 04.07.2026',
      'Guests / Broj gostiju | 3',
      'Description / Opis | Qty / Kol. | Price / Cijena | Total / Ukupno',
      'Accommodation / Smještaj | 2 | 333.33 EUR | 666.66 EUR',
      'Accommodation / Smještaj | 1 | 333.34 EUR | 333.34 EUR',
      'TOTAL / UKUPNO | 1000.00 EUR',
      'Thank you for staying with us.',
      'Hvala na boravku.',
      'Responsible person / Odgovorna osoba: Ivo Ivić',
    ]);
  });

  it('draws the header, the rule and the band where they belong', async () => {
    const { spans, strokes, bands } = (await render({ kind: 'invoice' })).trace();
    const place = (start: string) => {
      const span = spans.find((s) => s.text.startsWith(start))!;
      return [span.x, span.y, span.size];
    };
    expect(place('INVOICE')).toStrictEqual([42, 800, 22]);
    expect(place('Invoice no.')).toStrictEqual([42, 768, 11]);
    expect(place('Issue date')).toStrictEqual([42, 749, 10]);
    expect(strokes[0]).toStrictEqual({ page: 1, width: 0.7, colour: '.45 .45 .45', from: [42, 723], to: [553, 723] });
    expect(place('ISSUER')).toStrictEqual([42, 706, 11]);
    expect(place('CUSTOMER')).toStrictEqual([307, 706, 11]);
    expect(place('Villa Sage')).toStrictEqual([42, 687, 10]);
    expect(place('Ana Horvat')).toStrictEqual([307, 687, 10]);
    // The band sits 23 below the cursor, the column heads 7 below it, the first row 35 below.
    const head = spans.find((s) => s.text === 'Description')!;
    expect(bands).toStrictEqual([{ page: 1, colour: '.93 .93 .93', x: 42, y: head.y + 7 - 23, width: 511, height: 26 }]);
    expect([head.x, head.size]).toStrictEqual([47, 8]);
    expect(spans.filter((s) => s.y === head.y).map((s) => s.x)).toStrictEqual([47, 287, 359, 456]);
    const first_line = spans.filter((s) => s.text === 'Accommodation' && s.size === 9);
    expect(first_line.map((s) => [s.x, s.y])).toStrictEqual([
      [47, head.y + 7 - 35],
      [47, head.y + 7 - 58],
    ]);
  });
});

describe('signature', () => {
  it.each([
    ['png', 340, 65, 170, 32.5, 'image'],
    ['jpeg', 100, 100, 65, 65, 'jpeg'],
    ['png', 17, 13, 85, 65, 'image'],
  ] as const)('a %s of %j × %j px is drawn %j × %j at the right edge', async (kind, w, h, width, height, encoding) => {
    for (const document of ['voucher', 'invoice']) {
      const pdf = await render({ kind: document, template: { ...FULL_TEMPLATE, signature: image_data_url(kind, w, h) } });
      const { spans, images } = pdf.trace();
      expect(images).toHaveLength(1);
      const image = images[0];
      expect([image.width, image.height]).toStrictEqual([width, height]);
      expect(image.x + image.width).toBeCloseTo(553, 6);
      // Its top edge 12 below where the last text line's step ended.
      const last = spans[spans.length - 1];
      expect(image.y + image.height).toBeCloseTo(last.y - (last.size + 3) - 5 - 12, 6);
      const listed = pdf.images()[0];
      expect([listed[3], listed[4], listed[8]]).toStrictEqual([String(w), String(h), encoding]);
    }
  });

  it('fails with the writer message when the data is not the chosen kind', async () => {
    const not_png = image_data_url('jpeg', 4, 4).replace('image/jpeg', 'image/png');
    const failure = await render_document(render_input({ template: { ...FULL_TEMPLATE, signature: not_png } })).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).not.toBe('');
  });
});
