// The interface against the real core: keyfold-bridge runs the desktop's dispatcher over a
// temporary data folder; records are seeded through the real commands and the page's calls
// are forwarded to it unchanged.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { RealCore, bridge_executable, install_bridge, launch_chromium, new_context, serve_dist, stat_values, watch_page_faults, type Site } from './support';
import type { Apartment, Booking } from '../../src/records';

const executable = bridge_executable();

/** Whether keyfold-bridge is built and answers load_data; the tests are skipped when it does not. */
async function core_answers_load_data(): Promise<boolean> {
  if (!executable) return false;
  const probe = new RealCore(executable);
  try {
    const reply = await probe.request({ cmd: 'load_data', args: {} });
    return reply.ok === true;
  } finally {
    await probe.close();
  }
}

const available = await core_answers_load_data();

let site: Site;
let browser: Browser;
let core: RealCore;

const NOW = new Date('2026-07-05T10:00:00+02:00');

function new_booking_record(apartmentId: number, fields: Partial<Booking> & { guest: string; arrival: string; departure: string }): Booking {
  return {
    id: null, apartmentId, email: '', phone: '', country: '', source: 'Direct', adults: 2, children: 0,
    totalCents: 50000, depositCents: 15000, depositPaid: false, balancePaid: false, currency: 'EUR', notes: '',
    cancelled: false, ...fields,
  };
}

const ids: Record<string, number> = {};

async function seed(): Promise<void> {
  const save_apartment = (apartment: Omit<Apartment, 'id'> & { id?: number | null }) =>
    core.call<number>('save_apartment', { apartment: { id: null, ...apartment } });
  ids.sea = await save_apartment({ name: 'Sea View', adults: 4, children: 2, color: 'blue', archived: false });
  ids.garden = await save_apartment({ name: 'garden <b>studio</b>', adults: 2, children: 1, color: 'terracotta', archived: false });
  ids.loft = await save_apartment({ name: 'Old Loft', adults: 3, children: 0, color: 'lavender', archived: false });
  const save = async (booking: Booking) => core.call<number>('save_booking', { booking });
  ids.ana = await save(new_booking_record(ids.sea, { guest: 'Ana Horvat', email: 'ana@example.hr', source: 'Booking.com', arrival: '2026-06-30', departure: '2026-07-03', totalCents: 60000, depositCents: 18000, depositPaid: true }));
  ids.marko = await save(new_booking_record(ids.sea, { guest: 'Marko Babić', arrival: '2026-07-03', departure: '2026-07-10', totalCents: 70000, depositCents: 20000, depositPaid: true, balancePaid: true }));
  ids.script = await save(new_booking_record(ids.garden, { guest: '<img src=x onerror=alert(1)>', arrival: '2026-07-05', departure: '2026-07-08', totalCents: 30000, depositCents: 0 }));
  ids.newyear = await save(new_booking_record(ids.garden, { guest: 'Nova Godina', arrival: '2025-12-30', departure: '2026-01-02', totalCents: 45000, depositCents: 5000, notes: 'horvat' }));
  ids.loftstay = await save(new_booking_record(ids.loft, { guest: 'Loft Guest', arrival: '2026-07-20', departure: '2026-07-24', totalCents: 20000, depositCents: 0 }));
  const zoe = new_booking_record(ids.sea, { guest: 'Zoe Cancelled', arrival: '2026-07-12', departure: '2026-07-15' });
  ids.zoe = await save(zoe);
  await save({ ...zoe, id: ids.zoe, cancelled: true });
  await save_apartment({ id: ids.loft, name: 'Old Loft', adults: 3, children: 0, color: 'lavender', archived: true, defaultAdults: 2, defaultChildren: 0 });
}

async function open_page(options: { hr?: boolean } = {}): Promise<{ page: Page; faults: string[] }> {
  const context = await new_context(browser);
  await install_bridge(context, (message) => core.handle(message));
  if (options.hr) await context.addInitScript(() => localStorage.setItem('keyfold-language', 'hr'));
  const page = await context.newPage();
  const faults = watch_page_faults(page);
  await page.clock.setFixedTime(NOW);
  await page.goto(site.url);
  await page.locator('.page-footer').waitFor();
  return { page, faults };
}

describe.skipIf(!available)('with the real core', () => {
  beforeAll(async () => {
    site = await serve_dist();
    browser = await launch_chromium();
    core = new RealCore(executable!);
    await seed();
  });

  afterAll(async () => {
    await browser?.close();
    await site?.close();
    await core?.close();
  });

  it('draws the Calendar from the loaded records', async () => {
    const { page, faults } = await open_page();
    try {
      expect(core.calls.map((c) => c.cmd)).toContain('load_data');
      // July: Ana 2 nights, Marko 7, the garden stay 3, the loft 4; Zoe is cancelled.
      expect(await stat_values(page)).toEqual({
        RESERVATIONS: '4', 'BOOKED NIGHTS': '16', 'BOOKING VALUE': '€1,800.00', OUTSTANDING: '€920.00',
      });
      const rows = page.locator('.calendar-row:not(.calendar-days) .apartment-cell strong');
      expect(await rows.allTextContents()).toEqual(['garden <b>studio</b>', 'Sea View', 'Old Loft']);
      expect(await page.locator('.calendar-row:not(.calendar-days) .apartment-cell .subtle').allTextContents()).toEqual(['3 guests', '6 guests', 'Archived']);
      expect(await page.locator('.panel-toolbar > .subtle').first().textContent()).toBe('2 active apartments');
      const ana = page.getByRole('button', { name: 'Open Ana Horvat, 2026-06-30 to 2026-07-03' });
      expect(await ana.locator('span').count()).toBe(0);
      expect(await page.getByRole('button', { name: 'Open Marko Babić, 2026-07-03 to 2026-07-10' }).locator('span').textContent()).toBe('7 nights · Paid');
      expect(await page.locator('img').count()).toBe(0);
      await page.getByRole('button', { name: 'Previous month' }).click();
      expect(await stat_values(page)).toMatchObject({ RESERVATIONS: '1', 'BOOKED NIGHTS': '1', 'BOOKING VALUE': '€600.00' });
      // The loft is archived and has no stay in June, so it is not shown.
      expect(await rows.allTextContents()).toEqual(['garden <b>studio</b>', 'Sea View']);
      for (let i = 0; i < 6; i += 1) await page.getByRole('button', { name: 'Previous month' }).click();
      expect(await page.locator('.month-controls h2').textContent()).toBe('December 2025');
      expect(await stat_values(page)).toMatchObject({ RESERVATIONS: '1', 'BOOKED NIGHTS': '2', 'BOOKING VALUE': '€450.00' });

      const cards = page.locator('.arrival-card');
      expect(await cards.locator('strong').allTextContents()).toEqual(['<img src=x onerror=alert(1)>', 'Loft Guest']);
      expect(await cards.first().locator('.initials').textContent()).toBe('<s');
      expect(await cards.first().locator('.arrival-info .subtle').textContent()).toBe('garden <b>studio</b> · 3 nights');
      expect(faults).toEqual([]);
    } finally {
      await page.context().close();
    }
  });

  it('filters, searches and lists payments', async () => {
    const { page } = await open_page();
    try {
      await page.getByRole('button', { name: /^Reservations/ }).click();
      const guests = () => page.locator('tbody tr td:first-child strong').allTextContents();
      expect(await guests()).toEqual(['Ana Horvat', 'Marko Babić', '<img src=x onerror=alert(1)>', 'Loft Guest']);
      expect(await page.getByLabel('Apartment').locator('option').allTextContents()).toEqual(['All apartments', 'garden <b>studio</b>', 'Sea View', 'Old Loft (Archived)']);
      await page.getByLabel('Arrival year').selectOption('all');
      expect(await guests()).toEqual(['Nova Godina', 'Ana Horvat', 'Marko Babić', '<img src=x onerror=alert(1)>', 'Loft Guest']);
      await page.getByLabel('Show cancelled').check();
      expect(await page.locator('.nav-count').textContent()).toBe('6');
      await page.getByRole('searchbox').fill(' BOOKING.com  sea ');
      expect(await guests()).toEqual(['Ana Horvat']);
      await page.getByRole('searchbox').fill('horvat');
      expect(await guests()).toEqual(['Ana Horvat']);
      await page.getByRole('searchbox').fill('STUDIO');
      expect(await guests()).toEqual(['Nova Godina', '<img src=x onerror=alert(1)>']);
      await page.getByRole('searchbox').fill('');
      const row = (guest: string) =>
        page.locator('tbody tr').filter({ has: page.getByText(guest, { exact: true }) }).locator('td').evaluateAll((cells) => cells.map((c) => c.textContent));
      expect(await row('Nova Godina')).toEqual(['Nova Godinagarden <b>studio</b>', '30 Dec–2 Jan2025–2026 · 3 nights', '2', '€450.00', '€450.00', 'Unpaid', 'Open']);
      expect(await row('Zoe Cancelled')).toEqual(['Zoe CancelledSea View', '12 Jul–15 Jul2026 · 3 nights', '2', '€500.00', '—', 'Cancelled', 'Open']);

      await page.getByRole('button', { name: 'Payments' }).click();
      // Live stays of all years: Ana 600 (180 received), Marko 700 paid, garden 300, new year 450, loft 200.
      expect(await stat_values(page)).toEqual({ 'TOTAL BOOKING VALUE': '€2,250.00', RECEIVED: '€880.00', OUTSTANDING: '€1,370.00' });
      expect(await guests()).toEqual(['Nova Godina', 'Ana Horvat', '<img src=x onerror=alert(1)>', 'Loft Guest']);
    } finally {
      await page.context().close();
    }
  });

  it('shows the apartments and switches to Croatian', async () => {
    const { page } = await open_page({ hr: true });
    try {
      await page.getByRole('button', { name: 'Apartmani' }).click();
      const cards = page.locator('.apartment-card');
      expect(await cards.locator('h3').allTextContents()).toEqual(['garden <b>studio</b>', 'Sea View', 'Old Loft']);
      expect(await cards.locator('.pill').allTextContents()).toEqual(['Aktivan', 'Aktivan', 'Arhiviran']);
      expect(await cards.locator('p').allTextContents()).toEqual(['2 odraslih · 1 djece', '4 odraslih · 2 djece', '3 odraslih · 0 djece']);
      expect(await cards.locator('.apartment-card-bottom > span').allTextContents()).toEqual(['2 rezervacija', '2 rezervacija', '1 rezervacija']);
      await page.getByLabel('Language').selectOption('en');
      expect(await cards.locator('.pill').allTextContents()).toEqual(['Active', 'Active', 'Archived']);
      expect(core.calls.filter((c) => c.cmd === 'load_data').length).toBeGreaterThan(0);
    } finally {
      await page.context().close();
    }
  });
});

describe.skipIf(!available)('with a data folder the core cannot open', () => {
  it('shows the core\'s message unchanged', async () => {
    const home = mkdtempSync(join(tmpdir(), 'keyfold-blocked-'));
    const local_site = await serve_dist();
    const local_browser = await launch_chromium();
    // The application's data folder is a file, so the database cannot be opened.
    mkdirSync(join(home, 'data'), { recursive: true });
    let blocked: RealCore | undefined;
    try {
      writeFileSync(join(home, 'data', 'app.keyfold.Keyfold'), 'not a folder');
      blocked = new RealCore(executable!, { XDG_DATA_HOME: join(home, 'data') });
      const reply = await blocked.request({ cmd: 'load_data', args: {} });
      expect(reply.ok).toBe(false);
      const context = await new_context(local_browser);
      await install_bridge(context, (message) => blocked!.handle(message));
      const page = await context.newPage();
      await page.goto(local_site.url);
      const alert = page.getByRole('alert');
      await alert.getByText('We couldn’t open your workspace').waitFor();
      expect(await alert.locator('p').textContent()).toBe(reply.error);
      expect(String(reply.error)).toMatch(/^Could not open local data: .* Your existing files have been preserved\.$/);
    } finally {
      await blocked?.close();
      await local_browser.close();
      await local_site.close();
      rmSync(home, { recursive: true, force: true });
    }
  });
});
