// The guest-documents panel against the real core (keyfold-bridge over a temporary data
// folder, scripted save dialogs, a recording launcher): the rows it leaves, the files it saves.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Booking, LoadedData } from '../../src/records';
import { build_harness } from './harness';
import { open_panel, press } from './panel_page';
import { RealCore, bridge_executable, serve_pages } from './support';

const executable = bridge_executable();
const served = serve_pages(build_harness);
// Every run renders a PDF with the whole font embedded: slow on a busy machine.
vi.setConfig({ testTimeout: 600_000 });
let core: RealCore;
let booking: Booking;
let database: string;

const sql = (query: string) => execFileSync('sqlite3', [database, query], { encoding: 'utf8' }).trim();

beforeAll(async () => {
  if (!executable) return;
  core = new RealCore(executable);
  const apartmentId = await core.call<number>('save_apartment', { apartment: { id: null, name: 'Sea View', adults: 4, children: 2, color: 'blue', archived: false } });
  await core.call('save_booking', {
    booking: { id: null, apartmentId, guest: 'Ana Horvat', email: 'ana@example.hr', phone: '', country: 'Austria', source: 'Direct', arrival: '2026-08-01', departure: '2026-08-04', adults: 2, children: 0, totalCents: 90000, depositCents: 27000, depositPaid: false, balancePaid: false, currency: 'EUR', notes: '', cancelled: false },
  });
  await core.call('template_load');
  await core.call('template_save', { value: JSON.stringify({ 'Owner name': 'Ivo Ivić', 'Property address': 'Obala 1, Split', additionalLanguage: 'hr' }) });
  const data = await core.call<LoadedData>('load_data');
  booking = data.bookings[0];
  database = data.databasePath;
});

afterAll(async () => {
  await core?.close();
});

describe.skipIf(!executable)('the panel against keyfold-bridge', () => {
  it('stores vouchers with their revisions and an invoice that never changes; writes the e-mail draft', async () => {
    const { context, page } = await open_panel(served, (message) => core.handle(message), booking);
    try {
      await page.getByLabel('Deposit due date / Rok uplate predujma').fill('2026-07-20');
      const saved = (name: string) => join(core.home, name);

      await core.request({ dialogs: [saved('voucher-a.pdf')] });
      expect(await press(page, 'Save voucher PDF')).toBe('PDF saved.');
      expect(sql('SELECT count(*) FROM voucher_revisions')).toBe('0');
      await core.request({ dialogs: [saved('voucher-b.pdf')] });
      expect(await press(page, 'Save voucher PDF')).toBe('PDF saved.');
      expect(execFileSync('pdfinfo', [saved('voucher-b.pdf')], { encoding: 'utf8' })).toMatch(/Page size:\s+595.28 x 841.89 pts \(A4\)/);
      expect(sql('SELECT count(*) FROM voucher_revisions')).toBe('1');
      // The revision holds the first version, byte for byte.
      expect(sql('SELECT hex(bytes) FROM voucher_revisions')).toBe(readFileSync(saved('voucher-a.pdf')).toString('hex').toUpperCase());

      await core.request({ dialogs: [saved('invoice-a.pdf')] });
      expect(await press(page, 'Save invoice PDF')).toBe('PDF saved.');
      await core.call('template_save', { value: JSON.stringify({ 'Owner name': 'Someone Else', 'Property address': 'Elsewhere' }) });
      await core.request({ dialogs: [saved('invoice-b.pdf')] });
      expect(await press(page, 'Save invoice PDF')).toBe('PDF saved.');
      expect(readFileSync(saved('invoice-b.pdf')).equals(readFileSync(saved('invoice-a.pdf')))).toBe(true);

      expect(await press(page, 'Email voucher')).toMatch(/^Email file opened\./);
      expect(sql("SELECT kind, bookings.guest FROM issued_documents JOIN bookings ON bookings.id = booking_id ORDER BY kind")).toBe(
        'invoice|Ana Horvat\nvoucher|Ana Horvat',
      );
      expect(sql('SELECT count(*) FROM voucher_revisions')).toBe('2');
      const drafts = join(core.home, 'state');
      const files = execFileSync('find', [drafts, '-name', 'draft-*.eml'], { encoding: 'utf8' }).trim().split('\n');
      expect(files).toHaveLength(1);
      const draft = readFileSync(files[0], 'utf8');
      expect(draft).toContain('To: ana@example.hr\r\n');
      expect(draft).toContain('X-Unsent: 1\r\n');
      expect(draft).toContain(`voucher-${booking.id}.pdf`);
      expect(existsSync(saved('voucher-a.pdf')) && readdirSync(core.home).length > 0).toBe(true);
    } finally {
      await context.close();
    }
  });
});
