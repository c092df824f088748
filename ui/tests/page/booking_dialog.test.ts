// The booking dialog in Chromium over a recording bridge: defaults per apartment, amounts and
// the payment line, the quote flow and its saved text, the submit label, the core's refusal and
// a retry, the date limits, and Escape while a save runs.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBridge, deferred, ok, open_app, rejected, serve_pages, type Envelope } from './support';
import { apartment, booking, loaded } from './fixtures';
import type { Quote } from '../../src/records';

const served = serve_pages();
const NOW = new Date('2026-07-05T10:00:00+02:00');

const beta = apartment({ name: 'Beta', adults: 4, children: 2, defaultAdults: null, defaultChildren: null });
const zeta = apartment({ name: 'Zeta', adults: 6, children: 3, defaultAdults: 5, defaultChildren: 1 });
const loft = apartment({ name: 'Loft', adults: 3, children: 1, archived: true, defaultAdults: 3, defaultChildren: 1 });
const ana = booking(beta.id, { guest: 'Ana Horvat', arrival: '2026-07-10', departure: '2026-07-12', adults: 3, children: 1, totalCents: 36000, depositCents: 10800 });
const old = booking(loft.id, { guest: 'Old Guest', arrival: '2026-07-20', departure: '2026-07-22', totalCents: 0, depositCents: 0 });
const data = loaded([beta, zeta, loft], [ana, old]);

const QUOTE: Quote = {
  advancePercentBps: 3000, depositCents: 10800, apartmentId: zeta.id!, arrival: '2026-07-05', departure: '2026-07-08', totalCents: 36000,
  nights: [
    { date: '2026-07-05', period: 'Top season', cents: 12000 },
    { date: '2026-07-06', period: 'Top season', cents: 12000 },
    { date: '2026-07-07', period: 'Top season', cents: 12000 },
  ],
};
const QUOTE_TEXT =
  '{"advancePercentBps":3000,"depositCents":10800,"apartmentId":' + zeta.id + ',"arrival":"2026-07-05","departure":"2026-07-08","totalCents":36000,' +
  '"nights":[{"date":"2026-07-05","period":"Top season","cents":12000},{"date":"2026-07-06","period":"Top season","cents":12000},{"date":"2026-07-07","period":"Top season","cents":12000}]}';
const WITHOUT_POLICY = QUOTE_TEXT.replace('"advancePercentBps":3000,"depositCents":10800', '"advancePercentBps":null,"depositCents":null');

const bridge = () => new FakeBridge().answer('load_data', ok(data)).answer('save_booking', ok(77)).answer('pricing_quote', ok(QUOTE));
const dialog = (page: Page) => page.getByRole('dialog');
const field = (page: Page, label: string) => dialog(page).getByLabel(label, { exact: true });
const sent = (fake: FakeBridge) => fake.calls.filter((c) => c.cmd === 'save_booking').map((c) => c.args.booking as Record<string, unknown>);
const save = (page: Page, name = 'Save reservation') => dialog(page).getByRole('button', { name }).click();
const new_reservation = (page: Page) => page.getByRole('button', { name: 'New reservation', exact: true }).click();
const open_ana = (page: Page) => page.getByRole('button', { name: 'Open Ana Horvat, 2026-07-10 to 2026-07-12' }).click();

async function with_app(fake: FakeBridge, run: (app: Awaited<ReturnType<typeof open_app>>) => Promise<void>, hr = false) {
  const app = await open_app(served, fake, { now: NOW, hr });
  try {
    await run(app);
    expect(app.faults).toEqual([]);
  } finally {
    await app.page.context().close();
  }
}

describe('a new reservation', () => {
  it('takes each apartment\'s default guest counts; a saved one keeps its counts', async () => {
    const fake = bridge();
    await with_app(fake, async ({ page }) => {
      await new_reservation(page);
      expect(await dialog(page).locator('#modal-title').textContent()).toBe('A new reservation');
      // In use only, in load order; Beta's null defaults are 2 and 0.
      expect(await dialog(page).locator('select').locator('option').allTextContents()).toEqual(['Beta', 'Zeta']);
      expect([await field(page, 'Adults').inputValue(), await field(page, 'Children').inputValue()]).toEqual(['2', '0']);
      await dialog(page).locator('select').selectOption(String(zeta.id));
      expect([await field(page, 'Adults').inputValue(), await field(page, 'Children').inputValue()]).toEqual(['5', '1']);
      expect(await dialog(page).locator('.form-section-title').first().textContent()).toBe('THE STAY3 nights');
      expect(await dialog(page).getByRole('checkbox', { name: 'Reservation cancelled' }).count()).toBe(0);
      await page.keyboard.press('Escape');
      await dialog(page).waitFor({ state: 'detached' });

      await open_ana(page);
      expect(await dialog(page).locator('#modal-title').textContent()).toBe('Reservation details');
      await dialog(page).locator('select').selectOption(String(zeta.id));
      expect([await field(page, 'Adults').inputValue(), await field(page, 'Children').inputValue()]).toEqual(['3', '1']);
      await page.keyboard.press('Escape');

      // A reservation of an archived apartment offers that apartment, marked.
      await page.getByRole('button', { name: 'Open Old Guest, 2026-07-20 to 2026-07-22' }).click();
      expect(await dialog(page).locator('select').locator('option').allTextContents()).toEqual(['Beta', 'Zeta', 'Loft (archived)']);
      expect(await dialog(page).locator('select').inputValue()).toBe(String(loft.id));
    });
  });

  it('sends the amounts as parsed cents, and every other field as typed', async () => {
    const fake = bridge();
    await with_app(fake, async ({ page }) => {
      await page.getByRole('button', { name: `New reservation in Zeta on 2026-07-14` }).click();
      await field(page, 'Guest name').fill('  Iva  ');
      await field(page, 'Email').fill('iva@example.hr');
      await field(page, 'Phone').fill('+385 1');
      await field(page, 'Country').fill('HR ');
      await field(page, 'Booking source').fill('');
      await field(page, 'Notes').fill(' late\narrival ');
      await field(page, 'Booking total (€)').fill(' 12,5 ');
      await field(page, 'Deposit requested (€)').fill('0.05');
      await dialog(page).getByRole('checkbox', { name: 'Deposit received' }).check();
      await save(page);
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)).toEqual([
        {
          id: null, apartmentId: zeta.id, guest: '  Iva  ', email: 'iva@example.hr', phone: '+385 1', country: 'HR ', source: '',
          arrival: '2026-07-14', departure: '2026-07-17', adults: 5, children: 1, totalCents: 1250, depositCents: 5,
          depositPaid: true, balancePaid: false, currency: 'EUR', notes: ' late\narrival ', cancelled: false,
          // A total typed by hand makes the amounts manual.
          pricingSnapshot: null,
        },
      ]);
      expect(await page.getByRole('status').textContent()).toBe('Reservation saved');
      expect(fake.names()).toEqual(['load_data', 'save_booking', 'load_data']);
    });
  });

  it.each([
    ['12.345', '0.00', 'Use an amount such as 120.00, with up to two decimal places.'],
    ['1 234', '0.00', 'Use an amount such as 120.00, with up to two decimal places.'],
    ['100000000.01', '0.00', 'This amount is above the supported limit.'],
    ['100.00', '-5', 'Use an amount such as 120.00, with up to two decimal places.'],
  ])('refuses a total of %j and a deposit of %j with its own message, sending nothing', async (total, deposit, message) => {
    const fake = bridge();
    await with_app(fake, async ({ page }) => {
      await new_reservation(page);
      await field(page, 'Guest name').fill('Iva');
      await field(page, 'Booking total (€)').fill(total);
      await field(page, 'Deposit requested (€)').fill(deposit);
      expect(await dialog(page).locator('.payment-summary').textContent()).toBe('Enter a total and deposit to see the outstanding amount.');
      await save(page);
      expect(await dialog(page).getByRole('alert').textContent()).toBe(message);
      expect(sent(fake)).toEqual([]);
    });
  });
});

describe('the payment line', () => {
  it.each([
    [false, ['€0.00 received · €0.00 outstanding', '€150.00 received · €350.00 outstanding', '€500.00 received · €0.00 outstanding']],
    [true, ['0,00 € received · 0,00 € outstanding', '150,00 € received · 350,00 € outstanding', '500,00 € received · 0,00 € outstanding']],
  ])('follows the amounts and the two boxes (Croatian: %s)', async (hr, lines) => {
    await with_app(bridge(), async ({ page }) => {
      await page.getByRole('button', { name: hr ? 'Nova rezervacija' : 'New reservation', exact: true }).click();
      const line = dialog(page).locator('.payment-summary');
      const text = async () => (await line.textContent())!.replace(/\u00a0/g, ' ');
      expect(await text()).toBe(lines[0]);
      await field(page, hr ? 'Ukupna cijena (€)' : 'Booking total (€)').fill('500');
      await field(page, hr ? 'Traženi predujam (€)' : 'Deposit requested (€)').fill('150');
      await dialog(page).getByRole('checkbox').first().check();
      expect(await text()).toBe(lines[1]);
      await dialog(page).getByRole('checkbox').nth(1).check();
      expect(await text()).toBe(lines[2]);
      await field(page, hr ? 'Traženi predujam (€)' : 'Deposit requested (€)').fill('500.01');
      expect(await text()).toBe('Enter a total and deposit to see the outstanding amount.');
    }, hr);
  });
});

describe('the quote', () => {
  it('fills the amounts, keeps the quote through a deposit typed by hand and drops it on a total', async () => {
    const fake = bridge();
    await with_app(fake, async ({ page, questions }) => {
      await page.getByRole('button', { name: 'New reservation in Zeta on 2026-07-05' }).click();
      const panel = dialog(page).locator('.quote-panel');
      expect(await panel.locator('p').textContent()).toBe('Manual amount. Choose recalculation to apply seasonal rates.');
      await panel.getByRole('button', { name: 'Recalculate using current prices' }).click();
      await expect.poll(() => field(page, 'Booking total (€)').inputValue()).toBe('360.00');
      // A new reservation is quoted without a question.
      expect(questions).toEqual([]);
      expect(fake.calls.find((c) => c.cmd === 'pricing_quote')!.args).toEqual({ apartmentId: zeta.id, arrival: '2026-07-05', departure: '2026-07-08' });
      expect(await field(page, 'Deposit requested (€)').inputValue()).toBe('108.00');
      expect(await panel.locator('p').allTextContents()).toEqual([
        'Saved prices: later price-list changes do not change this reservation.',
        'Saved advance: 30% · €108.00',
      ]);
      expect(await panel.locator('li').allTextContents()).toEqual([
        '2026-07-05 · Top season · €120.00', '2026-07-06 · Top season · €120.00', '2026-07-07 · Top season · €120.00',
      ]);
      await field(page, 'Guest name').fill('Iva');
      await save(page);
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)[0].pricingSnapshot).toBe(QUOTE_TEXT);
      expect(sent(fake)[0]).toMatchObject({ totalCents: 36000, depositCents: 10800 });

      // Again: a deposit typed by hand gives up the policy only, a total typed drops the quote.
      await page.getByRole('button', { name: 'New reservation in Zeta on 2026-07-05' }).click();
      await dialog(page).getByRole('button', { name: 'Recalculate using current prices' }).click();
      await expect.poll(() => field(page, 'Booking total (€)').inputValue()).toBe('360.00');
      await field(page, 'Guest name').fill('Iva');
      await field(page, 'Deposit requested (€)').fill('100');
      await field(page, 'Deposit requested (€)').fill('108.00');
      expect(await dialog(page).locator('.quote-panel p').allTextContents()).toEqual(['Saved prices: later price-list changes do not change this reservation.']);
      expect(await dialog(page).locator('.quote-panel li').count()).toBe(3);
      await save(page);
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)[1]).toMatchObject({ pricingSnapshot: WITHOUT_POLICY, totalCents: 36000, depositCents: 10800 });

      await page.getByRole('button', { name: 'New reservation in Zeta on 2026-07-05' }).click();
      await dialog(page).getByRole('button', { name: 'Recalculate using current prices' }).click();
      await expect.poll(() => field(page, 'Booking total (€)').inputValue()).toBe('360.00');
      await field(page, 'Guest name').fill('Iva');
      await field(page, 'Booking total (€)').fill('360.00');
      expect(await dialog(page).locator('.quote-panel p').textContent()).toBe('Manual amount. Choose recalculation to apply seasonal rates.');
      expect(await dialog(page).locator('.quote-panel li').count()).toBe(0);
      await save(page);
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)[2].pricingSnapshot).toBeNull();
    });
  });

  it.each([
    ['apartment', async (page: Page) => dialog(page).locator('select').selectOption(String(beta.id))],
    ['arrival', async (page: Page) => field(page, 'Arrival').fill('2026-07-04')],
    ['departure', async (page: Page) => field(page, 'Departure').fill('2026-07-09')],
  ])('is dropped by a changed %s; guest details and counts leave it', async (_name, change) => {
    const fake = bridge();
    await with_app(fake, async ({ page }) => {
      await page.getByRole('button', { name: 'New reservation in Zeta on 2026-07-05' }).click();
      await dialog(page).getByRole('button', { name: 'Recalculate using current prices' }).click();
      await expect.poll(() => field(page, 'Booking total (€)').inputValue()).toBe('360.00');
      await field(page, 'Guest name').fill('Iva');
      await field(page, 'Adults').fill('2');
      await dialog(page).getByRole('checkbox', { name: 'Deposit received' }).check();
      await field(page, 'Notes').fill('x');
      expect(await dialog(page).locator('.quote-panel li').count()).toBe(3);
      await change(page);
      expect(await dialog(page).locator('.quote-panel li').count()).toBe(0);
      await save(page);
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)[0]).toMatchObject({ pricingSnapshot: null, totalCents: 36000, depositCents: 10800 });
    });
  });

  it('asks before recalculating a saved reservation, in the language of the moment', async () => {
    const fake = bridge();
    await with_app(fake, async ({ page, questions, answer_confirm }) => {
      await open_ana(page);
      answer_confirm(false);
      await dialog(page).getByRole('button', { name: 'Recalculate using current prices' }).click();
      await expect.poll(() => questions.length).toBe(1);
      expect(questions).toEqual(['Replace saved prices with current rates?']);
      expect(fake.count('pricing_quote')).toBe(0);
      expect(await field(page, 'Booking total (€)').inputValue()).toBe('360.00');
      await page.keyboard.press('Escape');

      await page.getByLabel('Language').selectOption('hr');
      await page.getByRole('button', { name: 'Open Ana Horvat, 2026-07-10 to 2026-07-12' }).click();
      answer_confirm(true);
      fake.answer('pricing_quote', rejected('No price is set for 2026-07-10 in this apartment.'));
      await dialog(page).getByRole('button', { name: 'Izračunaj prema trenutačnom cjeniku' }).click();
      await dialog(page).locator('.quote-panel').getByRole('alert').waitFor();
      expect(questions[1]).toBe('Zamijeniti spremljene cijene trenutačnim cjenikom?');
      expect(await dialog(page).locator('.quote-panel').getByRole('alert').textContent()).toBe('No price is set for 2026-07-10 in this apartment.');
      expect(fake.calls.find((c) => c.cmd === 'pricing_quote')!.args).toEqual({ apartmentId: beta.id, arrival: '2026-07-10', departure: '2026-07-12' });
    });
  });
});

describe('saving', () => {
  it('labels the submit button by the cancelled box and while busy; Escape is inert while busy', async () => {
    const answer = deferred<Envelope>();
    const fake = bridge().answer('save_booking', () => answer.promise);
    await with_app(fake, async ({ page }) => {
      await open_ana(page);
      const cancelled = dialog(page).getByRole('checkbox', { name: 'Reservation cancelled' });
      await cancelled.check();
      expect(await dialog(page).locator('button[type=submit]').textContent()).toBe('Save cancelled reservation');
      await cancelled.uncheck();
      expect(await dialog(page).locator('button[type=submit]').textContent()).toBe('Save reservation');
      await save(page);
      expect(await dialog(page).locator('button[type=submit]').textContent()).toBe('Saving…');
      expect(await dialog(page).locator('button[type=submit]').isDisabled()).toBe(true);
      expect(await dialog(page).getByRole('button', { name: 'Close', exact: true }).isDisabled()).toBe(true);
      expect(await field(page, 'Guest name').isDisabled()).toBe(true);
      expect(await dialog(page).getByRole('button', { name: 'Recalculate using current prices' }).isDisabled()).toBe(true);
      for (let i = 0; i < 3; i += 1) {
        await page.keyboard.press('Escape');
        await page.waitForTimeout(50);
      }
      expect(await dialog(page).evaluate((el) => el.matches(':modal'))).toBe(true);
      answer.resolve(ok(ana.id));
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)).toHaveLength(1);
    });
  });

  it('shows the core\'s refusal unchanged with every value kept, and a retry closes, toasts and reloads', async () => {
    const refusal = 'These dates overlap the reservation for Ana Horvat.';
    const fake = bridge().answer('save_booking', rejected(refusal));
    await with_app(fake, async ({ page }) => {
      await page.getByRole('button', { name: 'New reservation in Beta on 2026-07-13' }).click();
      await field(page, 'Guest name').fill('Iva');
      await field(page, 'Booking total (€)').fill('99,9');
      await field(page, 'Deposit requested (€)').fill('10');
      await field(page, 'Notes').fill('first try');
      await save(page);
      await dialog(page).getByRole('alert').waitFor();
      expect(await dialog(page).getByRole('alert').textContent()).toBe(refusal);
      expect(await field(page, 'Guest name').inputValue()).toBe('Iva');
      expect(await field(page, 'Booking total (€)').inputValue()).toBe('99,9');
      expect(await field(page, 'Deposit requested (€)').inputValue()).toBe('10');
      expect(await field(page, 'Notes').inputValue()).toBe('first try');
      expect(await field(page, 'Arrival').inputValue()).toBe('2026-07-13');
      expect(fake.count('load_data')).toBe(1);

      fake.answer('save_booking', ok(78));
      await field(page, 'Arrival').fill('2026-07-14');
      await save(page);
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake).map((b) => [b.arrival, b.departure, b.totalCents, b.depositCents])).toEqual([
        ['2026-07-13', '2026-07-16', 9990, 1000],
        ['2026-07-14', '2026-07-16', 9990, 1000],
      ]);
      expect(await page.getByRole('status').textContent()).toBe('Reservation saved');
      expect(fake.count('load_data')).toBe(2);
    });
  });

  it('holds the dates to their limits', async () => {
    const fake = bridge();
    await with_app(fake, async ({ page }) => {
      await new_reservation(page);
      await field(page, 'Guest name').fill('Iva');
      // The same day, then a cleared departure: the form refuses both.
      await field(page, 'Departure').fill('2026-07-05');
      expect(await dialog(page).locator('.form-section-title').first().textContent()).toBe('THE STAY0 nights');
      await save(page);
      await field(page, 'Departure').fill('');
      await save(page);
      expect(sent(fake)).toEqual([]);
      expect(await field(page, 'Departure').getAttribute('min')).toBe('2026-07-06');
      await field(page, 'Arrival').fill('');
      expect(await field(page, 'Departure').getAttribute('min')).toBe('1900-01-02');
      expect(await field(page, 'Arrival').getAttribute('min')).toBe('1900-01-01');
      expect(await field(page, 'Arrival').getAttribute('max')).toBe('2199-12-30');
      expect(await field(page, 'Departure').getAttribute('max')).toBe('2199-12-31');
      await page.keyboard.press('Escape');
    });
  });

  it.each([
    ['2199-12-29', '2199-12-29', '2200-01-01'],
    ['2199-12-31', '2199-12-31', '2200-01-03'],
  ])('refuses the stay a click on %s gives, until the dates are changed', async (day, arrival, departure) => {
    const fake = bridge();
    const app = await open_app(served, fake, { now: new Date(`${day}T10:00:00+01:00`) });
    const { page } = app;
    try {
      await page.getByRole('button', { name: `New reservation in Beta on ${day}` }).click();
      expect(await field(page, 'Arrival').inputValue()).toBe(arrival);
      expect(await field(page, 'Departure').inputValue()).toBe(departure);
      await field(page, 'Guest name').fill('Iva');
      await save(page);
      expect(sent(fake)).toEqual([]);
      await field(page, 'Arrival').fill('2199-12-30');
      await field(page, 'Departure').fill('2199-12-31');
      await save(page);
      await dialog(page).waitFor({ state: 'detached' });
      expect(sent(fake)[0]).toMatchObject({ arrival: '2199-12-30', departure: '2199-12-31' });
    } finally {
      await page.context().close();
    }
  });
});

describe('the documents panel', () => {
  const TEMPLATE = { 'Owner name': 'Ivo Ivić', 'Property address': 'Obala 1, Split' };
  const panel = (page: Page) => dialog(page).locator('.guest-documents');
  const prepares = (fake: FakeBridge) => fake.calls.filter((c) => c.cmd === 'document_prepare').map((c) => JSON.parse(c.args.snapshot as string));

  it('stands above the form of a saved reservation only, and issues from the reservation as opened', async () => {
    const fake = bridge()
      .answer('template_load', ok(JSON.stringify(TEMPLATE)))
      .answer('document_prepare', (args) => ok(JSON.stringify({ id: 4, snapshot: args.snapshot, bytes: null })))
      .answer('voucher_complete', (args) => ok(args.bytes))
      .answer('export_pdf', ok(true));
    await with_app(fake, async ({ page }) => {
      await new_reservation(page);
      await dialog(page).locator('form').waitFor();
      expect(await panel(page).count()).toBe(0);
      await page.keyboard.press('Escape');
      await dialog(page).waitFor({ state: 'detached' });

      await open_ana(page);
      await panel(page).waitFor();
      // Its buttons stand outside the form, so none of them submits the reservation.
      expect(await dialog(page).locator('.guest-documents + form').count()).toBe(1);
      expect(await dialog(page).locator('form .guest-documents').count()).toBe(0);
      await field(page, 'Guest name').fill('Edited, not saved');
      await panel(page).getByLabel('Deposit due date / Rok uplate predujma').fill('2026-07-08');
      await panel(page).getByRole('button', { name: 'Save voucher PDF' }).click();
      // Rendering embeds the whole font: give a busy machine time.
      await expect.poll(() => panel(page).locator('[role=status]').textContent(), { timeout: 120_000 }).toBe('PDF saved.');
      expect(fake.names()).toEqual(['load_data', 'template_load', 'document_prepare', 'voucher_complete', 'export_pdf']);
      expect(prepares(fake)[0]).toMatchObject({ booking: ana, apartment: 'Beta', issueDate: '2026-07-05', details: { advanceDueDate: '2026-07-08' } });
      expect(fake.calls.at(-1)!.args.filename).toBe(`voucher-${ana.id}.pdf`);
      // The dialog stays open with its edits.
      expect(await field(page, 'Guest name').inputValue()).toBe('Edited, not saved');
      await page.keyboard.press('Escape');
      await dialog(page).waitFor({ state: 'detached' });
    });
  }, 300_000);

  it('names an archived apartment and shows the core\'s refusal in its own status line', async () => {
    const fake = bridge().answer('template_load', ok(JSON.stringify(TEMPLATE))).answer('document_prepare', rejected('Reservation not found.'));
    await with_app(fake, async ({ page }) => {
      await page.getByRole('button', { name: 'Open Old Guest, 2026-07-20 to 2026-07-22' }).click();
      await panel(page).getByRole('button', { name: 'Save invoice PDF' }).click();
      await expect.poll(() => panel(page).locator('[role=status]').textContent()).toBe('Reservation not found.');
      expect(prepares(fake)[0]).toMatchObject({ booking: old, apartment: 'Loft' });
      expect(await dialog(page).locator('.form-error').count()).toBe(0);
    });
  });
});
