// The dialogs and the Pricing screen against the real core: an apartment, a price list and a
// reservation made through the page land in the database as the core stores them, the saved
// quote's text included; the core's refusals reach the dialogs unchanged.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { RealCore, bridge_executable, open_app, serve_pages } from './support';
import type { LoadedData, PricingData } from '../../src/records';

const executable = bridge_executable();
const served = serve_pages();
const NOW = new Date('2026-07-05T10:00:00+02:00');

const dialog = (page: Page) => page.getByRole('dialog');
const field = (page: Page, label: string) => dialog(page).getByLabel(label, { exact: true });

describe.skipIf(!executable)('the dialogs with the real core', () => {
  it('stores an apartment, a price list and a quoted reservation made through the page', async () => {
    const core = new RealCore(executable!);
    const app = await open_app(served, core, { now: NOW });
    const { page } = app;
    try {
      await page.getByRole('button', { name: 'Add your first apartment' }).click();
      await field(page, 'Apartment name').fill(' Sea View ');
      await field(page, 'Adult capacity').fill('4');
      await field(page, 'Children capacity').fill('2');
      await dialog(page).locator('select').selectOption('blue');
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      await dialog(page).waitFor({ state: 'detached' });

      // A second apartment of the same name, ignoring case: the core's message, unchanged.
      await page.getByRole('button', { name: 'Apartments' }).click();
      await page.getByRole('button', { name: 'Add apartment' }).click();
      await field(page, 'Apartment name').fill('sea view');
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      await dialog(page).getByRole('alert').waitFor();
      expect(await dialog(page).getByRole('alert').textContent()).toBe('An apartment with this name already exists.');
      await dialog(page).getByRole('button', { name: 'Cancel' }).click();

      await page.getByRole('button', { name: 'Pricing' }).click();
      const pricing = page.locator('.pricing-screen');
      await expect.poll(() => pricing.getByRole('spinbutton').inputValue()).toBe('30');
      await pricing.getByRole('spinbutton').fill('25');
      await pricing.getByRole('button', { name: 'Save advance percentage' }).click();
      await pricing.getByRole('button', { name: 'New pricing period' }).click();
      const inputs = pricing.locator('.period-editor input');
      await inputs.nth(0).fill('Summer');
      await inputs.nth(2).fill('08-31');
      await inputs.nth(3).fill('120,5');
      await pricing.getByRole('button', { name: 'Save prices' }).click();
      await pricing.locator('.period-editor').waitFor({ state: 'detached' });
      // A period that shares days with Summer: the core's message, unchanged.
      await pricing.getByRole('button', { name: 'New pricing period' }).click();
      await inputs.nth(0).fill('Overlap');
      await pricing.getByRole('button', { name: 'Save prices' }).click();
      await pricing.getByRole('alert').waitFor();
      const overlap = await pricing.getByRole('alert').textContent();
      await pricing.getByRole('button', { name: 'Cancel' }).click();

      await page.getByRole('button', { name: 'Calendar' }).click();
      await page.getByRole('button', { name: 'New reservation in Sea View on 2026-07-10' }).click();
      await field(page, 'Guest name').fill('Ana Horvat');
      await dialog(page).getByRole('button', { name: 'Recalculate using current prices' }).click();
      await expect.poll(() => field(page, 'Booking total (€)').inputValue()).toBe('361.50');
      expect(await field(page, 'Deposit requested (€)').inputValue()).toBe('90.38');
      await dialog(page).getByRole('button', { name: 'Save reservation' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Open Ana Horvat, 2026-07-10 to 2026-07-13' }).waitFor();

      const loaded = await core.call<LoadedData>('load_data');
      const prices = await core.call<PricingData>('pricing_load');
      const apartment_id = loaded.apartments[0].id;
      expect(loaded.apartments).toEqual([
        { id: apartment_id, name: 'Sea View', adults: 4, children: 2, color: 'blue', archived: false, defaultAdults: 2, defaultChildren: 0 },
      ]);
      expect(prices).toEqual({
        advance_percent_bps: 2500,
        periods: [{ id: prices.periods[0].id, name: 'Summer', startDay: '06-01', endDay: '08-31' }],
        rates: [{ apartmentId: apartment_id, periodId: prices.periods[0].id, cents: 12050 }],
      });
      expect(overlap).toBe('Period overlaps Summer on 06-01.');
      const night = (date: string) => `{"date":"${date}","period":"Summer","cents":12050}`;
      const quote_text =
        `{"advancePercentBps":2500,"depositCents":9038,"apartmentId":${apartment_id},"arrival":"2026-07-10","departure":"2026-07-13",` +
        `"totalCents":36150,"nights":[${night('2026-07-10')},${night('2026-07-11')},${night('2026-07-12')}]}`;
      expect(loaded.bookings).toEqual([
        {
          id: loaded.bookings[0].id, apartmentId: apartment_id, guest: 'Ana Horvat', email: '', phone: '', country: '', source: 'Direct',
          arrival: '2026-07-10', departure: '2026-07-13', adults: 2, children: 0, totalCents: 36150, depositCents: 9038,
          depositPaid: false, balancePaid: false, currency: 'EUR', notes: '', cancelled: false, pricingSnapshot: quote_text,
        },
      ]);

      // A deposit typed by hand keeps the quote without its advance policy.
      await page.getByRole('button', { name: 'Open Ana Horvat, 2026-07-10 to 2026-07-13' }).click();
      await field(page, 'Deposit requested (€)').fill('100');
      await dialog(page).getByRole('button', { name: 'Save reservation' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      const after = await core.call<LoadedData>('load_data');
      expect(after.bookings[0]).toMatchObject({
        depositCents: 10000,
        pricingSnapshot: quote_text.replace('"advancePercentBps":2500,"depositCents":9038', '"advancePercentBps":null,"depositCents":null'),
      });

      // A stay the saved quote no longer fits is refused by the core, and the dialog keeps it.
      await page.getByRole('button', { name: 'Open Ana Horvat, 2026-07-10 to 2026-07-13' }).click();
      await field(page, 'Guest name').fill('Ana H.');
      await field(page, 'Adults').fill('5');
      await dialog(page).getByRole('button', { name: 'Save reservation' }).click();
      await dialog(page).getByRole('alert').waitFor();
      expect(await dialog(page).getByRole('alert').textContent()).toBe('This apartment allows up to 4 adults and 2 children.');
      await field(page, 'Adults').fill('4');
      await dialog(page).getByRole('button', { name: 'Save reservation' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      expect((await core.call<LoadedData>('load_data')).bookings[0]).toMatchObject({ guest: 'Ana H.', adults: 4 });
      expect(app.faults).toEqual([]);
    } finally {
      await page.context().close();
      await core.close();
    }
    // One long walk through four screens and three dialogs.
  }, 180_000);
});
