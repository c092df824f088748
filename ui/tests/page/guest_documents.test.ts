// The guest-documents panel against the recording fake bridge: the command sequence of each
// run, what reaches the core, and the status line. PDFs rendered in Chromium are read back
// with poppler.
import { describe, expect, it, vi } from 'vitest';
import { default_payment_terms } from '../../src/documents/template';
import { RenderedPdf } from '../pdf_tools';
import { build_harness } from './harness';
import { open_panel, panel_status, press } from './panel_page';
import { FakeBridge, deferred, ok, rejected, serve_pages } from './support';
import { booking as make_booking } from './fixtures';

const served = serve_pages(build_harness);
// Every run renders a PDF with the whole font embedded: slow on a busy machine.
vi.setConfig({ testTimeout: 600_000 });

// Today is 5 July 2026 in Zagreb.
const NOW = new Date('2026-07-05T10:00:00+02:00');
const TODAY = '2026-07-05';

const TEMPLATE = {
  'Business name': 'Villa Sage',
  'Property address': 'Obala 1, Split',
  'Owner name': 'Ivo Ivić',
  IBAN: 'HR1210010051863000160',
};
const BOOKING = { ...make_booking(3, { guest: 'Ana Horvat', arrival: '2026-08-01', departure: '2026-08-04', totalCents: 90000, depositCents: 27000 }), id: 12, email: 'ana@example.hr', country: 'Austria' };
const STORED_PDF = [...Buffer.from('%PDF-1.7 stored bytes')];

function pdf_text(bytes: unknown): string {
  const pdf = new RenderedPdf(bytes as number[]);
  try {
    return pdf.layout_text();
  } finally {
    pdf.dispose();
  }
}

const open = (fake: FakeBridge, booking = BOOKING) => open_panel(served, (message) => fake.handle(message), booking, NOW);
const status = panel_status;

function core(template: object = TEMPLATE): FakeBridge {
  return new FakeBridge()
    .answer('template_load', ok(JSON.stringify(template)))
    .answer('voucher_complete', (args) => ok(args.bytes))
    .answer('document_complete', (args) => ok(args.bytes))
    .answer('export_pdf', ok(true))
    .answer('email_pdf', ok(null));
}

const prepared = (id: number, snapshot: unknown, bytes: number[] | null = null) =>
  ok(JSON.stringify({ bytes, id, snapshot: typeof snapshot === 'string' ? snapshot : JSON.stringify(snapshot) }));

describe('issuing a voucher', () => {
  it('issues the first voucher: prepare, render, complete, save', async () => {
    const fake = core();
    fake.answer('document_prepare', (args) => prepared(7, args.snapshot));
    const { context, page, faults } = await open(fake);
    try {
      expect(await page.getByLabel('Guest address / Adresa gosta').inputValue()).toBe('Austria');
      await page.getByLabel('Guest address / Adresa gosta').fill('Ring 1, Wien');
      await page.getByLabel('Deposit due date / Rok uplate predujma').fill('2026-07-20');
      expect(await press(page, 'Save voucher PDF')).toBe('PDF saved.');
      expect(fake.names()).toStrictEqual(['template_load', 'document_prepare', 'voucher_complete', 'export_pdf']);
      const [, prepare, complete, save] = fake.calls;
      const normalised = { ...TEMPLATE, additionalLanguage: '', 'English note': '', 'Croatian note': '', 'English payment terms': default_payment_terms.english, 'Croatian payment terms': default_payment_terms.croatian };
      const snapshot = JSON.stringify({ booking: BOOKING, apartment: 'Sea View', template: normalised, issueDate: TODAY, details: { guestAddress: 'Ring 1, Wien', advanceDueDate: '2026-07-20' } });
      expect(prepare.args).toStrictEqual({ bookingId: 12, kind: 'voucher', snapshot });
      expect(complete.args).toMatchObject({ id: 7, snapshot });
      expect(save.args).toStrictEqual({ bytes: complete.args.bytes, filename: 'voucher-12.pdf' });
      const text = pdf_text(complete.args.bytes);
      expect(text).toMatch(/Booking confirmation\s+7\/2026/);
      expect(text).toMatch(/Date\s+05\.07\.2026/);
      expect(text).toMatch(/Ana Horvat\n\s+Ring 1, Wien/);
      expect(text).toMatch(/Deposit due date\s+20\.07\.2026/);
      expect(faults).toStrictEqual([]);
    } finally {
      await context.close();
    }
  });

  it('re-issues under the first issue date and number, with the reservation as it is now', async () => {
    const first = { booking: { ...BOOKING, guest: 'Old Name' }, apartment: 'Old', template: TEMPLATE, issueDate: '2025-12-30', details: {} };
    const fake = core();
    fake.answer('document_prepare', prepared(5, first, STORED_PDF));
    const { context, page } = await open(fake, { ...BOOKING, depositCents: 0 });
    try {
      expect(await press(page, 'Save voucher PDF')).toBe('PDF saved.');
      expect(fake.names()).toStrictEqual(['template_load', 'document_prepare', 'voucher_complete', 'export_pdf']);
      const complete = fake.calls[2].args;
      const sent = JSON.parse(complete.snapshot as string);
      expect(sent.issueDate).toBe('2025-12-30');
      expect(sent.booking.guest).toBe('Ana Horvat');
      const text = pdf_text(complete.bytes);
      expect(text).toMatch(/Booking confirmation\s+5\/2025/);
      expect(text).toMatch(/Date\s+30\.12\.2025/);
      expect(text).toMatch(/Deposit due date\s+—/);
      expect(text).toContain('Ana Horvat');
    } finally {
      await context.close();
    }
  });

  it('wants a due date for a deposit, settings with an owner and an address; shows renderer failures as "Error: "', async () => {
    const fake = core({ ...TEMPLATE, 'Owner name': '' });
    fake.answer('document_prepare', (args) => prepared(9, args.snapshot));
    const { context, page } = await open(fake);
    try {
      expect(await press(page, 'Preview current voucher / Pregled potvrde')).toBe(
        'Error: Complete owner name and property address in Document settings first.',
      );
      fake.answer('template_load', ok(JSON.stringify({ ...TEMPLATE, 'Owner name': ' ' })));
      expect(await press(page, 'Email voucher')).toBe('Error: Enter the deposit due date below before creating a voucher. / Unesite rok uplate predujma.');
      expect(fake.names()).toStrictEqual(['template_load', 'template_load']);

      fake.answer('template_load', ok(JSON.stringify({ ...TEMPLATE, 'English payment terms': 'Pay {{total}}' })));
      await page.getByLabel('Deposit due date / Rok uplate predujma').fill('2026-07-20');
      expect(await press(page, 'Save voucher PDF')).toBe('Error: Unknown payment-term variable: {{total}}');
      // The prepared row stays; nothing was completed or saved.
      expect(fake.names().slice(2)).toStrictEqual(['template_load', 'document_prepare']);

      fake.answer('template_load', ok(JSON.stringify({ ...TEMPLATE, signature: 'data:image/png;base64,AAAA' })));
      expect(await press(page, 'Save voucher PDF')).toMatch(/^Error: ./);
    } finally {
      await context.close();
    }
  });
});

describe('issuing an invoice', () => {
  it('hands out stored bytes without rendering', async () => {
    const fake = core();
    fake.answer('document_prepare', prepared(8, { issueDate: '2026-01-01' }, STORED_PDF));
    const { context, page } = await open(fake);
    try {
      expect(await press(page, 'Save invoice PDF')).toBe('PDF saved.');
      expect(fake.names()).toStrictEqual(['template_load', 'document_prepare', 'export_pdf']);
      expect(fake.calls[2].args).toStrictEqual({ bytes: STORED_PDF, filename: 'invoice-12.pdf' });
    } finally {
      await context.close();
    }
  });

  it('renders the stored snapshot when no bytes are stored, even one written by the assistant', async () => {
    // Another key order, no details, an issue date missing: still rendered.
    const stored = { issueDate: null, template: { 'Owner name': 'Stored Owner', 'Property address': 'Stored Street' }, apartment: 'Old Apartment', booking: { ...BOOKING, guest: 'Stored Guest' }, details: 'none' };
    const fake = core();
    fake.answer('document_prepare', prepared(3, stored));
    fake.answer('export_pdf', ok(false));
    const { context, page } = await open(fake);
    try {
      expect(await press(page, 'Save invoice PDF')).toBe('Save cancelled.');
      expect(fake.names()).toStrictEqual(['template_load', 'document_prepare', 'document_complete', 'export_pdf']);
      const complete = fake.calls[2].args;
      expect(complete.id).toBe(3);
      expect(fake.calls[3].args.bytes).toStrictEqual(complete.bytes);
      const text = pdf_text(complete.bytes);
      expect(text).toMatch(/Invoice no\.\s+3\//);
      expect(text).toContain('Stored Guest');
      expect(text).toContain('Accommodation — Old Apartment');
      expect(text).toContain('Responsible person: Stored Owner');
    } finally {
      await context.close();
    }
  });

  it('e-mails the invoice to the booking address and previews without storing', async () => {
    const fake = core();
    fake.answer('document_prepare', prepared(4, { issueDate: '2026-07-01' }, STORED_PDF));
    const { context, page } = await open(fake);
    try {
      expect(await press(page, 'Email invoice')).toBe(
        'Email file opened. Some clients open it as a message: use Edit as new, or save the PDF and attach manually. Nothing has been sent.',
      );
      expect(fake.calls[2]).toStrictEqual({ cmd: 'email_pdf', args: { bytes: STORED_PDF, filename: 'invoice-12.pdf', email: 'ana@example.hr' } });

      fake.calls = [];
      fake.answer('export_pdf', ok(false));
      expect(await press(page, 'Preview current invoice / Pregled računa')).toBe(
        'Preview uses current settings; issued documents are unchanged. / Pregled koristi trenutačne postavke.',
      );
      expect(fake.names()).toStrictEqual(['template_load', 'export_pdf']);
      expect(fake.calls[1].args.filename).toBe('invoice-preview.pdf');
      expect(pdf_text(fake.calls[1].args.bytes)).toMatch(/Invoice no\.\s+DRAFT \/ NACRT/);
    } finally {
      await context.close();
    }
  });

  it('disables the six buttons while busy and shows rejections unchanged', async () => {
    const fake = core();
    const gate = deferred<void>();
    fake.answer('document_prepare', async () => {
      await gate.promise;
      return rejected('FOREIGN KEY constraint failed');
    });
    const { context, page } = await open(fake);
    try {
      await page.getByRole('button', { name: 'Save invoice PDF' }).click();
      await expect.poll(() => page.locator('.guest-documents button:disabled').count()).toBe(6);
      expect(await page.getByLabel('Guest address / Adresa gosta').isEditable()).toBe(true);
      gate.resolve();
      await expect.poll(() => page.locator('.guest-documents button:disabled').count()).toBe(0);
      expect(await status(page).textContent()).toBe('FOREIGN KEY constraint failed');
    } finally {
      await context.close();
    }
  });
});
