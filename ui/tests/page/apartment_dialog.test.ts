// The apartment dialog in Chromium over a recording bridge: the record it sends, its titles,
// the archive box only when editing, the default-count clamp and the core's refusal.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBridge, deferred, ok, open_app, rejected, serve_pages, type Envelope } from './support';
import { apartment, loaded } from './fixtures';

const served = serve_pages();
const NOW = new Date('2026-07-05T10:00:00+02:00');

const sea = apartment({ name: 'Sea View', adults: 6, children: 3, defaultAdults: 4, defaultChildren: 2 });
const data = loaded([sea], []);

async function open(fake: FakeBridge, hr = false) {
  const app = await open_app(served, fake, { now: NOW, hr });
  await app.page.getByRole('button', { name: hr ? 'Apartmani' : 'Apartments' }).click();
  return app;
}

const dialog = (page: Page) => page.getByRole('dialog');
const field = (page: Page, label: string) => dialog(page).getByLabel(label, { exact: true });
const sent = (fake: FakeBridge) => fake.calls.filter((c) => c.cmd === 'save_apartment').map((c) => c.args.apartment);

describe('the apartment dialog', () => {
  it('adds an apartment without default-count keys when they were left alone', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('save_apartment', ok(9));
    const { page, faults } = await open(fake);
    try {
      await page.getByRole('button', { name: 'Add apartment' }).click();
      expect(await dialog(page).locator('#modal-title').textContent()).toBe('Add an apartment');
      // The name field has the focus; the defaults show 2 and 0; no archive box for a new one.
      expect(await field(page, 'Apartment name').evaluate((el) => el === document.activeElement)).toBe(true);
      expect(await field(page, 'Apartment name').getAttribute('placeholder')).toBe('e.g. Sea View Apartment');
      expect(await field(page, 'Default adults').inputValue()).toBe('2');
      expect(await field(page, 'Default children').inputValue()).toBe('0');
      expect(await dialog(page).getByRole('checkbox').count()).toBe(0);
      expect(await dialog(page).getByRole('combobox').locator('option').allTextContents()).toEqual(['Sage green', 'Coastal blue', 'Terracotta', 'Lavender']);

      // An empty name is the form's own refusal: nothing is sent.
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      expect(sent(fake)).toEqual([]);

      await field(page, 'Apartment name').fill('  Garden  ');
      await dialog(page).locator('select').selectOption('lavender');
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)).toEqual([{ id: null, name: '  Garden  ', adults: 2, children: 0, color: 'lavender', archived: false }]);
      expect(JSON.stringify(sent(fake)[0])).not.toContain('default');
      expect(await page.getByRole('status').textContent()).toBe('Apartment saved');
      expect(fake.names()).toEqual(['load_data', 'save_apartment', 'load_data']);
      expect(faults).toEqual([]);
    } finally {
      await page.context().close();
    }
  });

  it('edits an apartment: its title, the archive box, explicit defaults once changed', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('save_apartment', ok(sea.id));
    const { page } = await open(fake, true);
    try {
      await page.getByRole('button', { name: 'Uredi apartman' }).click();
      expect(await dialog(page).locator('#modal-title').textContent()).toBe('Uredi apartman');
      const archive = dialog(page).getByRole('checkbox');
      expect(await archive.count()).toBe(1);
      await archive.check();
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)).toEqual([{ ...sea, archived: true }]);
    } finally {
      await page.context().close();
    }
  });

  it.each([
    // adult capacity keystrokes (a fresh field each step) -> default adults shown after each
    { name: 'lowering below the default', steps: [['3', '3'], ['6', '3']] },
    { name: 'typing 12 over 6 passes through 1', steps: [['12', '1']] },
    { name: 'emptying counts 0', steps: [['', '0']] },
  ])('clamps the default adults: $name', async ({ steps }) => {
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('save_apartment', ok(sea.id));
    const { page } = await open(fake);
    try {
      await page.getByRole('button', { name: 'Edit apartment' }).click();
      const capacity = field(page, 'Adult capacity');
      for (const [typed, shown] of steps) {
        await capacity.click();
        await page.keyboard.press('Control+A');
        if (typed === '') await page.keyboard.press('Backspace');
        else await page.keyboard.type(typed);
        expect(await field(page, 'Default adults').inputValue()).toBe(shown);
      }
      expect(await field(page, 'Default children').inputValue()).toBe('2');
    } finally {
      await page.context().close();
    }
  });

  it('refuses to send until both capacity and default hold valid numbers again', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('save_apartment', ok(sea.id));
    const { page } = await open(fake);
    try {
      await page.getByRole('button', { name: 'Edit apartment' }).click();
      await field(page, 'Adult capacity').fill('');
      expect(await field(page, 'Adult capacity').inputValue()).toBe('');
      expect(await field(page, 'Default adults').inputValue()).toBe('0');
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      await field(page, 'Adult capacity').fill('5');
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      expect(sent(fake)).toEqual([]);
      await field(page, 'Default adults').fill('5');
      await field(page, 'Children capacity').fill('1');
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)).toEqual([{ ...sea, adults: 5, defaultAdults: 5, children: 1, defaultChildren: 1 }]);
    } finally {
      await page.context().close();
    }
  });

  it('shows the core\'s refusal unchanged, keeps everything typed and saves on a retry', async () => {
    const refusal = 'Existing reservations exceed this capacity. Keep the current capacity or review those bookings first.';
    const answer = deferred<Envelope>();
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('save_apartment', () => answer.promise);
    const { page } = await open(fake);
    try {
      await page.getByRole('button', { name: 'Edit apartment' }).click();
      await field(page, 'Apartment name').fill('Sea View 2');
      await field(page, 'Adult capacity').fill('1');
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      // Busy: every field, both footer buttons and the close button are inert.
      expect(await dialog(page).getByRole('button', { name: 'Saving…' }).isDisabled()).toBe(true);
      expect(await dialog(page).getByRole('button', { name: 'Cancel' }).isDisabled()).toBe(true);
      expect(await dialog(page).getByRole('button', { name: 'Close dialog' }).isDisabled()).toBe(true);
      expect(await field(page, 'Apartment name').isDisabled()).toBe(true);
      answer.resolve(rejected(refusal));
      await dialog(page).getByRole('alert').waitFor();
      expect(await dialog(page).getByRole('alert').textContent()).toBe(refusal);
      expect(await field(page, 'Apartment name').inputValue()).toBe('Sea View 2');
      expect(await field(page, 'Adult capacity').inputValue()).toBe('1');
      expect(await field(page, 'Default adults').inputValue()).toBe('1');

      fake.answer('save_apartment', ok(sea.id));
      await field(page, 'Adult capacity').fill('6');
      await dialog(page).getByRole('button', { name: 'Save apartment' }).click();
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)).toEqual([
        { ...sea, name: 'Sea View 2', adults: 1, defaultAdults: 1 },
        { ...sea, name: 'Sea View 2', adults: 6, defaultAdults: 1 },
      ]);
      expect(await page.getByRole('status').textContent()).toBe('Apartment saved');
      expect(fake.count('load_data')).toBe(2);
    } finally {
      await page.context().close();
    }
  });
});
