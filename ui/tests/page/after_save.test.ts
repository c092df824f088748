// The shell's dialog slot and after-save step, with stand-in editing dialogs (the real ones
// come with the dialogs' own screens): what each button opens, the toast's 5 s and the reload.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { build_harness } from './harness';
import { FakeBridge, install_bridge, new_context, ok, rejected, serve_pages } from './support';
import { apartment, booking, loaded } from './fixtures';

const served = serve_pages(build_harness);

const zeta = apartment({ name: 'Zeta', adults: 6, children: 3, defaultAdults: 5, defaultChildren: 1 });
const alpha = apartment({ name: 'alpha', adults: 1, children: 0, defaultAdults: null, defaultChildren: null, archived: true });
const beta = apartment({ name: 'Beta', adults: 4, children: 2, defaultAdults: null, defaultChildren: null });
const data = loaded([zeta, alpha, beta], [booking(beta.id, { guest: 'Ana Horvat', arrival: '2026-07-10', departure: '2026-07-12' })]);

async function open(fake: FakeBridge): Promise<Page> {
  const context = await new_context(served.browser);
  await install_bridge(context, (message) => fake.handle(message));
  const page = await context.newPage();
  // The page's time moves only when the test says so, so the toast's 5 s are exact.
  await page.clock.install({ time: new Date('2026-07-05T10:00:00+02:00') });
  await page.clock.pauseAt(new Date('2026-07-05T10:00:01+02:00'));
  await page.goto(`${served.site.url}shell.html`);
  await settle(page);
  await page.locator('.page-footer').waitFor();
  return page;
}

// Lets the page's frames and effects run under the installed clock.
async function settle(page: Page, ms = 200): Promise<void> {
  await page.clock.runFor(ms);
}

async function record(page: Page): Promise<Record<string, unknown>> {
  const text = await page.getByRole('dialog').locator('.record').textContent();
  return JSON.parse(text!);
}

async function close(page: Page): Promise<void> {
  await page.keyboard.press('Escape');
  await settle(page);
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

describe('opening the dialog slot', () => {
  it('gives each button the record the shell builds', async () => {
    const page = await open(new FakeBridge().answer('load_data', ok(data)));
    try {
      // The first apartment in use is Beta (apartments in use first, by name), arriving today.
      await page.getByRole('button', { name: 'New reservation', exact: true }).click();
      await settle(page);
      expect(await record(page)).toMatchObject({ id: null, apartmentId: beta.id, arrival: '2026-07-05', departure: '2026-07-08', adults: 2, children: 0, source: 'Direct' });
      await close(page);

      await page.getByRole('button', { name: 'New reservation in Zeta on 2026-07-30' }).click();
      await settle(page);
      expect(await record(page)).toMatchObject({ apartmentId: zeta.id, arrival: '2026-07-30', departure: '2026-08-02', adults: 5, children: 1 });
      await close(page);

      await page.getByRole('button', { name: 'Open Ana Horvat, 2026-07-10 to 2026-07-12' }).click();
      await settle(page);
      expect(await record(page)).toMatchObject({ id: data.bookings[0].id, guest: 'Ana Horvat' });
      await close(page);

      await page.getByRole('button', { name: 'Apartments' }).click();
      await page.getByRole('button', { name: 'Add apartment' }).click();
      await settle(page);
      expect(await record(page)).toEqual({ id: null, name: '', adults: 2, children: 0, color: 'sage', archived: false });
      await close(page);
      await page.getByRole('button', { name: 'Edit apartment' }).last().click();
      await settle(page);
      expect(await record(page)).toMatchObject({ id: alpha.id, name: 'alpha', archived: true });
      await close(page);
    } finally {
      await page.context().close();
    }
  });
});

describe('the after-save step', () => {
  it('closes the dialog, shows the toast for 5 s from its first appearance and reloads', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    const page = await open(fake);
    const toast = page.getByRole('status');
    const save_booking = async () => {
      await page.getByRole('button', { name: 'New reservation', exact: true }).click();
      await settle(page);
      await page.getByRole('dialog').getByRole('button', { name: 'Save' }).click();
      await settle(page, 50);
    };
    try {
      await save_booking();
      expect(await page.getByRole('dialog').count()).toBe(0);
      expect(await toast.textContent()).toBe('Reservation saved');
      await expect.poll(() => fake.count('load_data')).toBe(2);
      // Centred on the main area (the viewport's centre plus half the sidebar), 26 px up.
      const box = (await toast.boundingBox())!;
      expect(Math.abs(box.x + box.width / 2 - (1320 / 2 + 112))).toBeLessThan(1);
      expect(Math.abs(box.y + box.height - (860 - 26))).toBeLessThan(1);
      expect(await toast.evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).color])).toEqual(['rgb(41, 77, 59)', 'rgb(255, 255, 255)']);

      // The same text again, 3 s later, does not extend it: it goes 5 s after it first appeared.
      await settle(page, 3000);
      await save_booking();
      expect(await toast.textContent()).toBe('Reservation saved');
      await settle(page, 1400);
      expect(await toast.textContent()).toBe('Reservation saved');
      await settle(page, 400);
      expect(await toast.count()).toBe(0);

      // A different text restarts the wait: "Apartment saved" stays a full 5 s.
      await save_booking();
      await settle(page, 2000);
      await page.getByRole('button', { name: 'Apartments' }).click();
      await page.getByRole('button', { name: 'Edit apartment' }).first().click();
      await settle(page);
      await page.getByRole('dialog').getByRole('button', { name: 'Save' }).click();
      await settle(page, 50);
      expect(await toast.textContent()).toBe('Apartment saved');
      await settle(page, 4600);
      expect(await toast.textContent()).toBe('Apartment saved');
      await settle(page, 600);
      expect(await toast.count()).toBe(0);
      expect(fake.count('load_data')).toBe(5);
    } finally {
      await page.context().close();
    }
  });

  it('shows a failed reload in the error state, while the toast and the older data stay', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    const page = await open(fake);
    try {
      fake.answer('load_data', rejected('Database is unavailable. Restart Keyfold.'));
      await page.getByRole('button', { name: 'New reservation', exact: true }).click();
      await settle(page);
      await page.getByRole('dialog').getByRole('button', { name: 'Save' }).click();
      await settle(page, 100);
      const alert = page.getByRole('alert');
      await alert.waitFor();
      expect(await alert.locator('p').textContent()).toBe('Saved, but could not refresh the screen. Database is unavailable. Restart Keyfold.');
      expect(await page.getByRole('status').textContent()).toBe('Reservation saved');
      expect(await page.getByRole('dialog').count()).toBe(0);
      expect(await page.locator('.nav-count').textContent()).toBe('1');
    } finally {
      await page.context().close();
    }
  });
});
