// The dialogs as an owner sees them, at the window's own size and at 800 px, in both languages:
// the body between the header and the footer is the one element that scrolls, every label stays
// inside its button, the six document buttons of a saved reservation are in sight as the dialog
// opens, and a refused save brings its error box into sight.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBridge, UI_DIR, ok, open_app, rejected, serve_pages } from './support';
import { apartment, booking, loaded } from './fixtures';

const served = serve_pages();
const NOW = new Date('2026-07-05T10:00:00+02:00');
const LAYOUT_SCRIPT = readFileSync(join(UI_DIR, 'tests/dialog_layout.js'), 'utf8');

const garden = apartment({ name: 'Garden Studio by the Old Olive Grove' });
const ana = booking(garden.id, {
  guest: 'Ana-Marija Kovačević Horvat',
  arrival: '2026-07-10',
  departure: '2026-07-14',
  country: 'Hrvatska',
  notes: 'Late arrival, around 23:00.',
});
const data = loaded([garden], [ana]);
const REFUSAL = 'These dates overlap the reservation for Maximilian Alexander von Brandenburg.';

interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

interface DialogLayout {
  viewport: { width: number; height: number };
  dialog: { box: Box };
  header: Box;
  body: { box: Box; scrollTop: number };
  footer: Box | null;
  scrollers: string[];
  spilled: string[];
  panelBeforeForm: boolean;
  documents: { label: string; inSight: boolean }[];
  error: { text: string; role: string; inSight: boolean } | null;
}

const layout = (page: Page) => page.evaluate(`${LAYOUT_SCRIPT}\nread_dialog_layout()`) as Promise<DialogLayout>;

/** The header and the footer lie inside the dialog, and the dialog inside the window. */
function expect_frame_in_view(shown: DialogLayout) {
  const { dialog, header, footer, viewport } = shown;
  const bottom = (box: Box) => box.top + box.height;
  expect(dialog.box.top).toBeGreaterThanOrEqual(0);
  expect(bottom(dialog.box)).toBeLessThanOrEqual(viewport.height);
  expect(dialog.box.left + dialog.box.width).toBeLessThanOrEqual(viewport.width);
  expect(header.top).toBeCloseTo(dialog.box.top, 0);
  if (footer) expect(bottom(footer)).toBeCloseTo(bottom(dialog.box), 0);
}

const DOCUMENT_BUTTONS = {
  en: ['Save voucher PDF', 'Email voucher', 'Save invoice PDF', 'Email invoice'],
  hr: ['Spremi potvrdu PDF', 'Pošalji potvrdu e-poštom', 'Spremi račun PDF', 'Pošalji račun e-poštom'],
};
const PREVIEWS = ['Preview current voucher / Pregled potvrde', 'Preview current invoice / Pregled računa'];

const WINDOWS = [
  ['en', 1320],
  ['en', 800],
  ['hr', 1320],
  ['hr', 800],
] as const;

describe.each(WINDOWS)('the booking dialog of a saved reservation in %s at %i px', (language, width) => {
  it('scrolls one body under a fixed header and footer, documents in sight, and brings a refusal into sight', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('save_booking', rejected(REFUSAL));
    const app = await open_app(served, fake, { now: NOW, hr: language === 'hr', viewport: { width, height: 860 } });
    const { page } = app;
    try {
      await page.getByRole('button', { name: `Open ${ana.guest}, ${ana.arrival} to ${ana.departure}` }).click();
      await page.locator('dialog .guest-documents').waitFor();

      const opened = await layout(page);
      expect(opened.viewport).toEqual({ width, height: 860 });
      // The form is taller than the dialog: its body scrolls, and nothing else does.
      expect(opened.scrollers).toEqual(['div.modal-body']);
      expect(opened.spilled).toEqual([]);
      expect_frame_in_view(opened);
      expect(opened.panelBeforeForm).toBe(true);
      expect(opened.body.scrollTop).toBe(0);
      expect(opened.documents).toEqual([...DOCUMENT_BUTTONS[language], ...PREVIEWS].map((label) => ({ label, inSight: true })));

      await page.locator('dialog button[type=submit]').click();
      await page.getByRole('alert').waitFor();
      const refused = await layout(page);
      expect(refused.error).toMatchObject({ text: REFUSAL, role: 'alert', inSight: true });
      expect(refused.body.scrollTop).toBeGreaterThan(0);
      expect(refused.scrollers).toEqual(['div.modal-body']);
      expect(refused.header).toEqual(opened.header);
      expect(refused.footer).toEqual(opened.footer);
      expect(fake.count('save_booking')).toBe(1);
      expect(app.faults).toEqual([]);
    } finally {
      await page.context().close();
    }
  });
});

describe.each(['en', 'hr'] as const)('the other dialogs in %s at the smallest window', (language) => {
  // The program's window is at least 960 × 640; the narrow layout starts at 800 px.
  it.each([960, 800])('at %i px they keep their frame in view and their labels inside their buttons', async (width) => {
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('save_apartment', rejected('An apartment with this name already exists.'));
    const app = await open_app(served, fake, { now: NOW, hr: language === 'hr', viewport: { width, height: 640 } });
    const { page } = app;
    try {
      await page.getByRole('button', { name: language === 'hr' ? 'Apartmani' : 'Apartments' }).click();
      await page.getByRole('button', { name: language === 'hr' ? 'Dodaj apartman' : 'Add apartment' }).click();
      await page.locator('dialog form').waitFor();
      const apartment_dialog = await layout(page);
      expect(apartment_dialog.scrollers.filter((name) => name !== 'div.modal-body')).toEqual([]);
      expect(apartment_dialog.spilled).toEqual([]);
      expect_frame_in_view(apartment_dialog);
      await page.getByRole('dialog').getByRole('textbox').first().fill('Garden Studio');
      await page.getByRole('button', { name: 'Save apartment' }).click();
      await page.getByRole('alert').waitFor();
      expect((await layout(page)).error).toMatchObject({ text: 'An apartment with this name already exists.', role: 'alert', inSight: true });
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached' });

      if (width > 800) {
        // The About button is hidden in the icon rail of the narrow layout.
        await page.locator('.about-button').click();
        await page.locator('dialog .about-content').waitFor();
        const about = await layout(page);
        expect(about.scrollers.filter((name) => name !== 'div.modal-body')).toEqual([]);
        expect(about.spilled).toEqual([]);
        expect(about.footer).toBeNull();
        expect_frame_in_view(about);
      }
      expect(app.faults).toEqual([]);
    } finally {
      await page.context().close();
    }
  });
});
