// The Pricing screen and the quote panel's saved quote in Chromium over a recording bridge.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBridge, deferred, ok, open_app, rejected, serve_pages, type Envelope } from './support';
import { apartment, booking, loaded } from './fixtures';
import type { PricingData } from '../../src/records';

const served = serve_pages();
const NOW = new Date('2026-07-05T10:00:00+02:00');

const sea = apartment({ name: 'Sea View' });
const garden = apartment({ name: 'Garden' });
const loft = apartment({ name: 'Loft', archived: true });
const data = loaded([sea, garden, loft], []);

const june = { id: 11, name: 'June', startDay: '06-01', endDay: '06-30' };
const winter = { id: 12, name: 'Winter', startDay: '12-01', endDay: '02-28' };
const PRICES: PricingData = {
  advance_percent_bps: 3000,
  periods: [june, winter],
  rates: [
    { apartmentId: sea.id!, periodId: 11, cents: 9550 },
    { apartmentId: loft.id!, periodId: 11, cents: 123456 },
    { apartmentId: garden.id!, periodId: 12, cents: 5000 },
  ],
};

const bridge = (prices: PricingData = PRICES) =>
  new FakeBridge().answer('load_data', ok(data)).answer('pricing_load', ok(prices)).answer('pricing_save', ok(13)).answer('pricing_delete', ok(null)).answer('advance_save', ok(null));

async function with_pricing(fake: FakeBridge, run: (app: Awaited<ReturnType<typeof open_app>>) => Promise<void>, hr = false) {
  const app = await open_app(served, fake, { now: NOW, hr });
  try {
    await app.page.getByRole('button', { name: hr ? 'Cjenik' : 'Pricing' }).click();
    await expect.poll(() => fake.count('pricing_load')).toBe(1);
    await run(app);
    expect(app.faults).toEqual([]);
  } finally {
    await app.page.context().close();
  }
}

const screen = (page: Page) => page.locator('.pricing-screen');
const advance = (page: Page) => screen(page).getByRole('spinbutton');
const editor = (page: Page) => screen(page).locator('.period-editor');
const args = (fake: FakeBridge, cmd: string) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const rows = (page: Page) => screen(page).locator('tbody tr').evaluateAll((trs) => trs.map((tr) => Array.from(tr.children, (td) => td.textContent)));

describe('the advance percentage', () => {
  it.each([
    [3000, '30'], [1250, '12.5'], [3333, '33.33'], [5, '0.05'], [10000, '100'], [0, '0'],
  ])('shows %i basis points as %s', async (bps, text) => {
    await with_pricing(bridge({ ...PRICES, advance_percent_bps: bps }), async ({ page }) => {
      await expect.poll(() => advance(page).inputValue()).toBe(text);
    });
  });

  it('is saved from the percent text, refused by the form outside 0 to 100 or past two decimals', async () => {
    const fake = bridge();
    await with_pricing(fake, async ({ page }) => {
      const button = screen(page).getByRole('button', { name: 'Save advance percentage' });
      for (const bad of ['', '100.01', '-1', '12.345']) {
        await advance(page).fill(bad);
        await button.click();
      }
      expect(fake.count('advance_save')).toBe(0);
      await advance(page).fill('0.29');
      await button.click();
      await expect.poll(() => fake.count('pricing_load')).toBe(2);
      await advance(page).fill('12.5');
      await advance(page).press('Enter');
      await expect.poll(() => fake.count('pricing_load')).toBe(3);
      expect(args(fake, 'advance_save')).toEqual([{ percentBps: 29 }, { percentBps: 1250 }]);
      // The reload replaces the input with the stored value.
      await expect.poll(() => advance(page).inputValue()).toBe('30');
    });
  });
});

describe('the period table', () => {
  it('shows one row per period and a column per apartment, archived ones included', async () => {
    await with_pricing(bridge(), async ({ page }) => {
      await expect.poll(() => rows(page)).toHaveLength(2);
      expect(await screen(page).locator('th').allTextContents()).toEqual(['Period', 'Dates', 'Garden', 'Sea View', 'Loft', 'Actions']);
      expect(await rows(page)).toEqual([
        ['June', '06-01 – 06-30', '—', '€95.50', '€1,234.56', 'Edit Delete'],
        ['Winter', '12-01 – 02-28', '€50.00', '—', '—', 'Edit Delete'],
      ]);
      expect(await screen(page).getByText('Add a period such as June or Top season.').count()).toBe(0);
    });
  });

  it.each([
    [false, 'Add a period such as June or Top season.', ['Period', 'Dates', 'Garden', 'Sea View', 'Loft', 'Actions']],
    [true, 'Dodajte razdoblje, npr. Lipanj ili Glavna sezona.', ['Razdoblje', 'Datumi', 'Garden', 'Sea View', 'Loft', 'Radnje']],
  ])('has an empty state (Croatian: %s)', async (hr, text, headings) => {
    await with_pricing(bridge({ advance_percent_bps: 3000, periods: [], rates: [] }), async ({ page }) => {
      expect(await screen(page).locator('th').allTextContents()).toEqual(headings);
      expect(await screen(page).locator('tbody tr').count()).toBe(0);
      await screen(page).getByText(text).waitFor();
    }, hr);
  });

  it.each([
    [false, 'Delete this period and its rates? Saved reservation prices remain unchanged.', 'Delete'],
    [true, 'Izbrisati razdoblje i cjenik? Spremljene cijene rezervacija ostaju nepromijenjene.', 'Izbriši'],
  ])('deletes a period after its question (Croatian: %s); declined, nothing is sent', async (hr, question, label) => {
    const fake = bridge();
    await with_pricing(fake, async ({ page, questions, answer_confirm }) => {
      await expect.poll(() => rows(page)).toHaveLength(2);
      answer_confirm(false);
      await screen(page).getByRole('button', { name: label }).nth(1).click();
      await expect.poll(() => questions).toEqual([question]);
      expect(fake.count('pricing_delete')).toBe(0);
      answer_confirm(true);
      await screen(page).getByRole('button', { name: label }).nth(1).click();
      await expect.poll(() => fake.count('pricing_load')).toBe(2);
      expect(args(fake, 'pricing_delete')).toEqual([{ id: 12 }]);
    }, hr);
  });

  it('shows the core\'s refusal of a deletion unchanged, and keeps the editor open', async () => {
    const fake = bridge().answer('pricing_delete', rejected('Database is unavailable. Restart Keyfold.'));
    await with_pricing(fake, async ({ page }) => {
      await expect.poll(() => rows(page)).toHaveLength(2);
      await screen(page).getByRole('button', { name: 'Edit' }).first().click();
      await screen(page).getByRole('button', { name: 'Delete' }).first().click();
      await screen(page).getByRole('alert').waitFor();
      expect(await screen(page).getByRole('alert').textContent()).toBe('Database is unavailable. Restart Keyfold.');
      expect(await editor(page).count()).toBe(1);
    });
  });
});

describe('the period editor', () => {
  it('opens a new period with its defaults and blank rates, and sends the non-blank rates', async () => {
    const fake = bridge();
    await with_pricing(fake, async ({ page }) => {
      await screen(page).getByRole('button', { name: 'New pricing period' }).click();
      expect(await editor(page).locator('label').evaluateAll((labels) => labels.map((l) => l.firstChild!.textContent))).toEqual([
        'Period name', 'From (month-day)', 'Through (month-day)', 'Garden — EUR / night', 'Sea View — EUR / night', 'Loft — EUR / night (archived)',
      ]);
      const inputs = editor(page).locator('input');
      expect(await inputs.evaluateAll((all) => all.map((i) => (i as HTMLInputElement).value))).toEqual(['', '06-01', '06-30', '', '', '']);
      expect(await inputs.nth(3).getAttribute('placeholder')).toBe('Not assigned');
      expect(await inputs.nth(1).getAttribute('placeholder')).toBe('MM-DD');
      // The form's own checks: a name and two-digit days.
      await editor(page).getByRole('button', { name: 'Save prices' }).click();
      await inputs.nth(0).fill(' High ');
      await inputs.nth(2).fill('6-30');
      await editor(page).getByRole('button', { name: 'Save prices' }).click();
      expect(fake.count('pricing_save')).toBe(0);
      await inputs.nth(2).fill('07-15');
      await inputs.nth(3).fill('   ');
      await inputs.nth(4).fill('95,5');
      await inputs.nth(5).fill(' 120 ');
      await editor(page).getByRole('button', { name: 'Save prices' }).click();
      await editor(page).waitFor({ state: 'detached' });
      expect(args(fake, 'pricing_save')).toEqual([
        {
          period: { id: null, name: ' High ', startDay: '06-01', endDay: '07-15' },
          rates: [
            { apartmentId: sea.id, periodId: 0, cents: 9550 },
            { apartmentId: loft.id, periodId: 0, cents: 12000 },
          ],
        },
      ]);
      expect(fake.count('pricing_load')).toBe(2);
    });
  });

  it('edits a period from its loaded rates; a bad rate is refused with the interface\'s message', async () => {
    const fake = bridge();
    await with_pricing(fake, async ({ page }) => {
      await expect.poll(() => rows(page)).toHaveLength(2);
      await screen(page).getByRole('button', { name: 'Edit' }).nth(1).click();
      await screen(page).getByRole('button', { name: 'Edit' }).first().click();
      const inputs = editor(page).locator('input');
      expect(await inputs.evaluateAll((all) => all.map((i) => (i as HTMLInputElement).value))).toEqual(['June', '06-01', '06-30', '', '95.50', '1234.56']);
      await inputs.nth(3).fill('95.555');
      await editor(page).getByRole('button', { name: 'Save prices' }).click();
      await screen(page).getByRole('alert').waitFor();
      expect(await screen(page).getByRole('alert').textContent()).toBe('Error: Use an amount such as 120.00, with up to two decimal places.');
      expect(fake.count('pricing_save')).toBe(0);

      await inputs.nth(3).fill('');
      fake.answer('pricing_save', rejected('Enter a period name (1–100 characters).'));
      await editor(page).getByRole('button', { name: 'Save prices' }).click();
      await expect.poll(() => screen(page).getByRole('alert').textContent()).toBe('Enter a period name (1–100 characters).');
      expect(await inputs.nth(0).inputValue()).toBe('June');
      expect(args(fake, 'pricing_save')[0]).toEqual({
        period: june,
        rates: [{ apartmentId: sea.id, periodId: 11, cents: 9550 }, { apartmentId: loft.id, periodId: 11, cents: 123456 }],
      });
      // Cancel closes the editor and leaves the error line.
      await editor(page).getByRole('button', { name: 'Cancel' }).click();
      expect(await editor(page).count()).toBe(0);
      expect(await screen(page).getByRole('alert').count()).toBe(1);
    });
  });

  it('is inert while a save and its reload run', async () => {
    const answer = deferred<Envelope>();
    const fake = bridge().answer('pricing_save', () => answer.promise);
    await with_pricing(fake, async ({ page }) => {
      await expect.poll(() => rows(page)).toHaveLength(2);
      await screen(page).getByRole('button', { name: 'New pricing period' }).click();
      await editor(page).locator('input').first().fill('July');
      await editor(page).getByRole('button', { name: 'Save prices' }).click();
      await expect.poll(() => fake.count('pricing_save')).toBe(1);
      const disabled = (name: string) => screen(page).getByRole('button', { name, exact: true }).evaluateAll((all) => all.map((b) => b.matches(':disabled')));
      expect(await disabled('Save advance percentage')).toEqual([true]);
      expect(await disabled('New pricing period')).toEqual([true]);
      expect(await disabled('Edit')).toEqual([true, true]);
      expect(await disabled('Delete')).toEqual([true, true]);
      expect(await disabled('Save prices')).toEqual([true]);
      expect(await editor(page).locator('input').first().isDisabled()).toBe(true);
      expect(await advance(page).isDisabled()).toBe(false);
      answer.resolve(ok(13));
      await editor(page).waitFor({ state: 'detached' });
      expect(await disabled('Edit')).toEqual([false, false]);
    });
  });
});

describe('the quote panel\'s saved quote', () => {
  const quote = '{"advancePercentBps":3333,"depositCents":10800,"apartmentId":1,"arrival":"2026-07-10","departure":"2026-07-12","totalCents":32400,"nights":[{"date":"2026-07-10","period":"Top","cents":16200},{"date":"2026-07-11","period":"Top","cents":16200}]}';
  const stays = [
    booking(sea.id, { guest: 'Quoted', arrival: '2026-07-10', departure: '2026-07-12', totalCents: 32400, depositCents: 10800, pricingSnapshot: quote }),
    booking(sea.id, { guest: 'Broken', arrival: '2026-07-14', departure: '2026-07-16', pricingSnapshot: '{"advancePercentBps":' }),
    booking(sea.id, { guest: 'No policy', arrival: '2026-07-18', departure: '2026-07-19', pricingSnapshot: quote.replace('"advancePercentBps":3333,"depositCents":10800', '"advancePercentBps":null,"depositCents":null') }),
  ];
  const fake = () => new FakeBridge().answer('load_data', ok(loaded([sea], stays)));

  it.each([
    [false, 'Saved prices: later price-list changes do not change this reservation.', 'Saved advance: 33.33% · €108.00', '2026-07-10 · Top · €162.00'],
    [true, 'Spremljene cijene: kasnije promjene cjenika ne mijenjaju rezervaciju.', 'Spremljeni predujam: 33.33% · 108,00 €', '2026-07-10 · Top · 162,00 €'],
  ])('shows its advance line and nights (Croatian: %s)', async (hr, saved, line, night) => {
    const app = await open_app(served, fake(), { now: NOW, hr });
    const { page } = app;
    try {
      const panel = page.getByRole('dialog').locator('.quote-panel');
      await page.getByRole('button', { name: 'Open Quoted, 2026-07-10 to 2026-07-12' }).click();
      await panel.waitFor();
      expect((await panel.locator('p').allTextContents()).map((t) => t.replace(/\u00a0/g, ' '))).toEqual([saved, line]);
      expect((await panel.locator('li').allTextContents()).map((t) => t.replace(/\u00a0/g, ' '))[0]).toBe(night);
      expect(await panel.locator('li').count()).toBe(2);
      await page.keyboard.press('Escape');
      await panel.waitFor({ state: 'detached' });

      await page.getByRole('button', { name: 'Open No policy, 2026-07-18 to 2026-07-19' }).click();
      await panel.waitFor();
      expect(await panel.locator('p').allTextContents()).toEqual([saved]);
      expect(await panel.locator('li').count()).toBe(2);
      await page.keyboard.press('Escape');
      await panel.waitFor({ state: 'detached' });

      // Not valid JSON: no saved quote.
      await page.getByRole('button', { name: 'Open Broken, 2026-07-14 to 2026-07-16' }).click();
      await panel.waitFor();
      expect(await panel.locator('p').count()).toBe(1);
      expect(await panel.locator('li').count()).toBe(0);
      expect(await panel.locator('p').textContent()).toBe(hr ? 'Ručni iznos. Odaberite izračun za primjenu sezonskih cijena.' : 'Manual amount. Choose recalculation to apply seasonal rates.');
      expect(app.faults).toEqual([]);
    } finally {
      await page.context().close();
    }
  });
});
