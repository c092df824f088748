// The booking dialog by keyboard and mouse, at the program's usual and smallest windows, in both
// languages: a field reached by Tab, Shift+Tab or the form's own check shows whole with its
// label between the header and the footer; the footer's buttons keep their places whatever the
// submit label says; the page behind does not scroll under the wheel; a document run holds the
// dialog open until its outcome shows; and a stay's note is gone once the dialog opens.
import { describe, expect, it, vi } from 'vitest';
import type { Page } from 'playwright-core';
import { STAY_TIP_DELAY_MS } from '../../src/calendar/StayTip';
import { FakeBridge, deferred, ok, open_app, serve_pages, type Envelope } from './support';
import { apartment, booking, loaded } from './fixtures';

const served = serve_pages();
// A document run renders a PDF with the whole font embedded: slow on a busy machine.
vi.setConfig({ testTimeout: 300_000 });
const NOW = new Date('2026-07-05T10:00:00+02:00');

// Enough apartments that the Calendar screen is taller than the window.
const apartments = ['Garden Studio', 'Sea View', 'Olive Loft', 'Terrace Suite', 'Harbour Room', 'Stone House', 'Pine Flat', 'Lavender Nook'].map(
  (name) => apartment({ name }),
);
const ana = booking(apartments[0].id, { guest: 'Ana Kovačić', arrival: '2026-07-10', departure: '2026-07-14', country: 'Austria', notes: 'Late arrival.' });
const data = loaded(apartments, [ana]);
const OPEN_ANA = `Open ${ana.guest}, ${ana.arrival} to ${ana.departure}`;
const TEMPLATE = { 'Business name': 'Villa Sage', 'Property address': 'Obala 1, Split', 'Owner name': 'Ivo Ivić' };

const TEXTS = {
  en: {
    guest: 'Guest name',
    cancelled: 'Reservation cancelled',
    depositReceived: 'Deposit received',
    close: 'Close',
    save: 'Save reservation',
    saveCancelled: 'Save cancelled reservation',
    voucher: 'Save voucher PDF',
    tip: `${ana.guest} · 10 Jul – 14 Jul`,
  },
  hr: {
    guest: 'Ime gosta',
    cancelled: 'Rezervacija otkazana',
    depositReceived: 'Predujam primljen',
    close: 'Zatvori',
    save: 'Spremi rezervaciju',
    saveCancelled: 'Spremi otkazanu rezervaciju',
    voucher: 'Spremi potvrdu PDF',
    tip: `${ana.guest} · 10. srp – 14. srp`,
  },
};

const WINDOWS = [
  ['en', { width: 1320, height: 860 }],
  ['en', { width: 960, height: 640 }],
  ['hr', { width: 1320, height: 860 }],
  ['hr', { width: 960, height: 640 }],
] as const;

async function with_dialog(
  fake: FakeBridge,
  language: 'en' | 'hr',
  viewport: { width: number; height: number },
  run: (page: Page) => Promise<void>,
) {
  const app = await open_app(served, fake, { now: NOW, hr: language === 'hr', viewport });
  try {
    await app.page.getByRole('button', { name: OPEN_ANA }).click();
    await app.page.locator('dialog .guest-documents').waitFor();
    await run(app.page);
    expect(app.faults).toEqual([]);
  } finally {
    await app.page.context().close();
  }
}

/**
 * The focused element, if it lies in the dialog's body, and whether it shows whole there: its
 * box with its focus ring, and the label that holds it.
 */
const focused_in_body = (page: Page) =>
  page.evaluate(() => {
    const body = document.querySelector('dialog[open] .modal-body')!;
    const field = document.activeElement!;
    if (!body.contains(field)) return null;
    const area = body.getBoundingClientRect();
    const shown = { top: area.top + body.clientTop, bottom: area.top + body.clientTop + body.clientHeight };
    const style = getComputedStyle(field);
    const ring = style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth) + Math.max(0, parseFloat(style.outlineOffset));
    const box = field.getBoundingClientRect();
    const label = field.closest('label')?.getBoundingClientRect() ?? box;
    const whole = (top: number, bottom: number) => top >= shown.top - 0.5 && bottom <= shown.bottom + 0.5;
    const name = `${field.tagName.toLowerCase()} ${field.closest('label')?.firstChild?.textContent ?? field.textContent}`;
    return { name, whole: whole(box.top - ring, box.bottom + ring) && whole(label.top, label.bottom) };
  });

describe.each(WINDOWS)('the booking dialog in %s at %o', (language, viewport) => {
  const text = TEXTS[language];

  it('shows each field reached by Tab, Shift+Tab or the form\'s own check whole, with its label', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    await with_dialog(fake, language, viewport, async (page) => {
      const body = page.locator('dialog .modal-body');
      for (const key of ['Tab', 'Shift+Tab']) {
        const visited = new Set<string>();
        const hidden: string[] = [];
        // Round the dialog's fields once: the browser's focus ring keeps to the dialog.
        for (let step = 0; step < 80; step += 1) {
          await page.keyboard.press(key);
          const shown = await focused_in_body(page);
          if (shown === null) continue;
          visited.add(shown.name);
          if (!shown.whole) hidden.push(shown.name);
        }
        expect(hidden, `${key} left these fields partly hidden`).toEqual([]);
        // The documents panel, the stay, the guest, the amounts, the notes and the cancellation.
        expect(visited.size).toBeGreaterThan(15);
      }

      // The form's check brings a required field in from far below it.
      const guest = page.getByRole('dialog').getByLabel(text.guest, { exact: true });
      await guest.fill('');
      await body.evaluate((element) => (element.scrollTop = element.scrollHeight));
      await page.getByRole('dialog').locator('button[type=submit]').click();
      await expect.poll(() => guest.evaluate((field) => field === document.activeElement)).toBe(true);
      await expect.poll(async () => (await focused_in_body(page))?.whole).toBe(true);
      // And again, with the field focused already, from Enter in it.
      await body.evaluate((element) => (element.scrollTop = element.scrollHeight));
      await page.keyboard.press('Enter');
      await expect.poll(async () => (await focused_in_body(page))?.whole).toBe(true);
      expect(fake.count('save_booking')).toBe(0);
    });
  });

  it('keeps the footer\'s buttons in their places whatever the submit label says', async () => {
    const saving = deferred<Envelope>();
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('save_booking', () => saving.promise);
    await with_dialog(fake, language, viewport, async (page) => {
      const footer = page.locator('dialog .modal-footer');
      const places = () => footer.locator('button').evaluateAll((buttons) => buttons.map((button) => {
        const { left, top, width, height } = button.getBoundingClientRect();
        return { label: button.textContent, box: { left, top, width, height } };
      }));
      const boxes = async () => (await places()).map(({ box }) => box);
      const at_first = await places();
      expect(at_first.map(({ label }) => label)).toEqual([text.close, text.save]);

      await page.getByRole('dialog').getByRole('checkbox', { name: text.cancelled }).check();
      await expect.poll(async () => (await places())[1].label).toBe(text.saveCancelled);
      expect(await boxes()).toEqual(at_first.map(({ box }) => box));
      // Each label stays inside its button.
      const spilled = await footer.locator('button').evaluateAll((buttons) =>
        buttons.filter((button) => button.scrollWidth > button.clientWidth + 1 || button.scrollHeight > button.clientHeight + 1).map((b) => b.textContent),
      );
      expect(spilled).toEqual([]);

      // A click where Close was still closes, and saves nothing.
      const close = at_first[0].box;
      await page.mouse.click(close.left + 8, close.top + close.height / 2);
      await page.getByRole('dialog').waitFor({ state: 'detached' });
      expect(fake.count('save_booking')).toBe(0);

      // While the save runs, its label changes and the buttons stay put.
      await page.getByRole('button', { name: OPEN_ANA }).click();
      await page.getByRole('dialog').getByRole('checkbox', { name: text.cancelled }).check();
      await page.getByRole('dialog').locator('button[type=submit]').click();
      await expect.poll(async () => (await places())[1].label).toBe(language === 'hr' ? 'Spremanje…' : 'Saving…');
      expect(await boxes()).toEqual(at_first.map(({ box }) => box));
      saving.resolve(ok(ana.id));
      await page.getByRole('dialog').waitFor({ state: 'detached' });
      expect(fake.count('save_booking')).toBe(1);
    });
  });

  it('keeps the page behind still under the wheel while the dialog is open', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    const app = await open_app(served, fake, { now: NOW, hr: language === 'hr', viewport });
    const { page } = app;
    try {
      const page_state = () =>
        page.evaluate(() => ({
          scrollY: window.scrollY,
          calendar: JSON.stringify(document.querySelector('.calendar-scroll')!.getBoundingClientRect()),
          width: document.documentElement.clientWidth,
        }));
      expect(await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight)).toBe(true);
      // Scrolled a little, with the stay still in sight: the dialog keeps the page where it was.
      await page.evaluate(() => window.scrollTo(0, 40));
      const before = await page_state();
      expect(before.scrollY).toBe(40);
      await page.getByRole('button', { name: OPEN_ANA }).click();
      await page.getByRole('dialog').waitFor();
      // Over the dimmed backdrop beside the dialog, then over the dialog's own header.
      const beside = [viewport.width - 30, viewport.height / 2] as const;
      const dialog = (await page.getByRole('dialog').boundingBox())!;
      for (const [x, y] of [beside, [dialog.x + dialog.width / 2, dialog.y + 20]]) {
        await page.mouse.move(x, y);
        await page.mouse.wheel(0, 600);
        await page.waitForTimeout(300);
        expect(await page_state()).toEqual(before);
      }
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached' });
      expect(await page_state()).toEqual(before);
      // Closed, the same wheel scrolls the page again.
      await page.mouse.move(...beside);
      await page.mouse.wheel(0, 600);
      await expect.poll(async () => (await page_state()).scrollY).toBeGreaterThan(40);
      expect(app.faults).toEqual([]);
    } finally {
      await page.context().close();
    }
  });
});

describe.each(['en', 'hr'] as const)('in %s', (language) => {
  const text = TEXTS[language];

  it('holds the dialog open while a document run is busy, so its outcome shows in it', async () => {
    const template = deferred<Envelope>();
    const saved = deferred<Envelope>();
    const fake = new FakeBridge()
      .answer('load_data', ok(data))
      .answer('template_load', () => template.promise)
      .answer('document_prepare', (args) => ok(JSON.stringify({ bytes: null, id: 4, snapshot: args.snapshot })))
      .answer('voucher_complete', (args) => ok(args.bytes))
      .answer('export_pdf', () => saved.promise);
    await with_dialog(fake, language, { width: 1320, height: 860 }, async (page) => {
      const dialog = page.getByRole('dialog');
      const status = dialog.locator('.guest-documents [role=status]');
      const held = async () => {
        for (const key of ['Escape', 'Escape']) await page.keyboard.press(key);
        await page.waitForTimeout(100);
        expect(await dialog.count()).toBe(1);
        expect(await dialog.locator('.modal-footer button').first().isDisabled()).toBe(true);
        expect(await dialog.locator('.modal-header button').isDisabled()).toBe(true);
      };
      await dialog.locator('.guest-documents input[type=date]').fill('2026-07-08');
      await dialog.getByRole('button', { name: text.voucher }).click();
      await expect.poll(() => fake.count('template_load')).toBe(1);
      await held();
      template.resolve(ok(JSON.stringify(TEMPLATE)));
      // The save dialog is open: the reservation's dialog waits behind it.
      await expect.poll(() => fake.count('export_pdf'), { timeout: 240_000 }).toBe(1);
      await held();
      saved.resolve(ok(false));
      await expect.poll(() => status.textContent()).toBe('Save cancelled.');
      expect(await dialog.locator('.modal-footer button').first().isDisabled()).toBe(false);
      expect(fake.names().filter((name) => name !== 'load_data')).toEqual(['template_load', 'document_prepare', 'voucher_complete', 'export_pdf']);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    });
  });

  it('leaves a box pressed with the pointer where it is, so the press ticks it', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    await with_dialog(fake, language, { width: 960, height: 640 }, async (page) => {
      const box = page.getByRole('dialog').getByRole('checkbox', { name: text.depositReceived });
      // Scrolled so that only the box's top edge shows above the footer.
      const edge = await box.evaluate((element) => {
        const body = element.closest('.modal-body')!;
        const bottom = body.getBoundingClientRect().top + body.clientTop + body.clientHeight;
        body.scrollTop += element.getBoundingClientRect().top - (bottom - 5);
        const { left, width } = element.getBoundingClientRect();
        return { x: left + width / 2, y: bottom - 2, scrollTop: body.scrollTop };
      });
      await page.mouse.click(edge.x, edge.y);
      expect(await box.isChecked()).toBe(true);
      expect(await page.locator('dialog .modal-body').evaluate((body) => body.scrollTop)).toBe(edge.scrollTop);
    });
  });

  it('takes away a stay\'s note when the click on it opens the dialog', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    const app = await open_app(served, fake, { now: NOW, hr: language === 'hr' });
    const { page } = app;
    try {
      const block = page.getByRole('button', { name: OPEN_ANA });
      const note = page.getByRole('tooltip');
      await block.hover();
      await note.waitFor();
      expect(await note.textContent()).toBe(text.tip);
      // The engine's own tooltip would stay drawn over the dialog: the block asks for none.
      expect(await block.getAttribute('title')).toBeNull();
      // Drawn beside the block, inside the window.
      const [shown, at] = [(await note.boundingBox())!, (await block.boundingBox())!];
      expect(Math.abs(shown.y - (at.y + at.height))).toBeLessThan(10);
      expect(shown.x + shown.width).toBeLessThanOrEqual(1320);

      await block.click();
      await page.getByRole('dialog').waitFor();
      expect(await note.count()).toBe(0);
      await page.waitForTimeout(STAY_TIP_DELAY_MS + 300);
      expect(await note.count()).toBe(0);
      // Leaving a block before the pause ends shows nothing.
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached' });
      await page.mouse.move(5, 5);
      await block.hover();
      await page.mouse.move(5, 5);
      await page.waitForTimeout(STAY_TIP_DELAY_MS + 300);
      expect(await note.count()).toBe(0);
      expect(app.faults).toEqual([]);
    } finally {
      await page.context().close();
    }
  });
});
