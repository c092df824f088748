// A long reservation list (fake bridge): only the rows near the viewport are drawn, while the
// table keeps the height, the column widths, the row counts and the keyboard path of the whole.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { FakeBridge, install_bridge, new_context, ok, serve_pages, watch_page_faults } from './support';
import { apartment, booking, loaded } from './fixtures';

const served = serve_pages();

// Today is Sunday 5 July 2026 in Zagreb; every stay arrives in 2026, so the year's list is long.
const NOW = new Date('2026-07-05T10:00:00+02:00');
const COUNT = 1500;
const LONG_NAME_AT = 1000;
const LONG_NAME = 'Wilhelmina Maximiliana von Hohenzollern-Sigmaringen';

const apartments = [apartment({ name: 'Sea View' }), apartment({ name: 'Garden Studio' }), apartment({ name: 'Loft' })];
const day = (n: number) => new Date(Date.UTC(2026, 0, 1) + n * 86_400_000).toISOString().slice(0, 10);
const stays = Array.from({ length: COUNT }, (_, i) =>
  booking(apartments[i % 3].id, {
    guest: i === LONG_NAME_AT ? LONG_NAME : `Guest ${String(i).padStart(4, '0')}`,
    arrival: day(Math.floor(i / 5)),
    departure: day(Math.floor(i / 5) + 2),
    totalCents: i === 1200 ? 123_456_789 : 50000,
  }),
);
const data = loaded(apartments, stays);

let context: BrowserContext;
let page: Page;
let faults: string[];

beforeAll(async () => {
  context = await new_context(served.browser);
  const fake = new FakeBridge().answer('load_data', ok(data));
  await install_bridge(context, (message) => fake.handle(message));
  page = await context.newPage();
  faults = watch_page_faults(page);
  await page.clock.setFixedTime(NOW);
  await page.goto(served.site.url);
  await page.getByRole('button', { name: /^Reservations/ }).click();
  await page.locator('table[aria-rowcount]').waitFor();
});

afterAll(async () => {
  await context?.close();
});

const header_widths = () => page.locator('thead th').evaluateAll((ths) => ths.map((th) => Math.round(th.getBoundingClientRect().width)));
const drawn = () => page.locator('tbody tr[data-index]').evaluateAll((rows) => rows.map((row) => Number((row as HTMLElement).dataset.index)));

/** Scrolls the page so that the row of `index` is near the viewport's top, once it is drawn. */
async function scroll_to_row(index: number) {
  await page.evaluate((index) => {
    const rows = [...document.querySelectorAll<HTMLElement>('tbody tr[data-index]')];
    const pitch = rows[1].getBoundingClientRect().top - rows[0].getBoundingClientRect().top;
    const first_top = rows[0].getBoundingClientRect().top - Number(rows[0].dataset.index) * pitch;
    window.scrollBy(0, first_top + index * pitch - 120);
  }, index);
  await expect.poll(async () => (await drawn()).includes(index)).toBe(true);
}

describe('a long reservation list', () => {
  it('draws the rows near the viewport in place, in a table of the whole list\'s height and row count', async () => {
    expect(await page.locator('.nav-count').textContent()).toBe(String(COUNT));
    expect(await page.locator('table').getAttribute('aria-rowcount')).toBe(String(COUNT + 1));
    expect(await page.locator('thead tr').getAttribute('aria-rowindex')).toBe('1');
    const at_top = await drawn();
    expect(at_top[0]).toBe(0);
    expect(at_top.length).toBeLessThan(100);
    const geometry = await page.evaluate(() => {
      const body = document.querySelector('tbody')!;
      const rows = [...body.querySelectorAll<HTMLElement>('tr[data-index]')];
      return {
        body: body.getBoundingClientRect().height,
        pitch: rows[1].getBoundingClientRect().top - rows[0].getBoundingClientRect().top,
        sizers: document.querySelector('.column-sizers')!.getBoundingClientRect().height,
      };
    });
    expect(Math.abs(geometry.body - COUNT * geometry.pitch)).toBeLessThan(2);
    expect(geometry.sizers).toBe(0);

    await scroll_to_row(700);
    const middle = await drawn();
    expect(middle[0]).toBeGreaterThan(600);
    expect(middle.length).toBeLessThan(100);
    const row = page.locator('tbody tr[data-index="700"]');
    expect(await row.getAttribute('aria-rowindex')).toBe('702');
    expect(await row.locator('td:first-child strong').textContent()).toBe('Guest 0700');
    // Scrolled into view, the row sits where the whole table would have it.
    expect(await row.evaluate((tr) => Math.round(tr.getBoundingClientRect().top))).toBeGreaterThan(0);
    expect(await row.evaluate((tr) => tr.getBoundingClientRect().top < window.innerHeight)).toBe(true);

    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await expect.poll(async () => (await drawn()).at(-1)).toBe(COUNT - 1);
    // No space left below the last row.
    expect(await page.locator('tbody').first().locator('tr').last().getAttribute('data-index')).toBe(String(COUNT - 1));
    expect(faults).toEqual([]);
  });

  it('keeps the columns as wide as the widest row of the whole list wherever it is scrolled', async () => {
    await page.evaluate(() => window.scrollTo(0, 0));
    await expect.poll(async () => (await drawn())[0]).toBe(0);
    const at_top = await header_widths();
    await scroll_to_row(LONG_NAME_AT);
    expect(await header_widths()).toEqual(at_top);
    const fits = (index: number, column: number) =>
      page.locator(`tbody tr[data-index="${index}"] td:nth-child(${column})`).evaluate((td) => {
        const child = (td.firstElementChild ?? td) as HTMLElement;
        return child.getBoundingClientRect().width <= td.getBoundingClientRect().width && td.scrollWidth <= td.clientWidth;
      });
    expect(await fits(LONG_NAME_AT, 1)).toBe(true);
    await scroll_to_row(1200);
    expect(await page.locator('tbody tr[data-index="1200"] td:nth-child(4)').textContent()).toBe('€1,234,567.89');
    expect(await fits(1200, 4)).toBe(true);
    expect(await header_widths()).toEqual(at_top);
  });

  it('moves the focus with Tab past the drawn rows, both ways, and keeps the focused row when scrolled away', async () => {
    await page.evaluate(() => window.scrollTo(0, 0));
    await expect.poll(async () => (await drawn())[0]).toBe(0);
    const last = (await drawn()).at(-1)!;
    const focused_guest = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
    await page.locator(`tbody tr[data-index="${last}"] button`).focus();
    await page.keyboard.press('Tab');
    await expect.poll(focused_guest).toBe(`Edit reservation for Guest ${String(last + 1).padStart(4, '0')}`);
    await page.keyboard.press('Tab');
    await expect.poll(focused_guest).toBe(`Edit reservation for Guest ${String(last + 2).padStart(4, '0')}`);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await expect.poll(focused_guest).toBe(`Edit reservation for Guest ${String(last).padStart(4, '0')}`);

    // Scrolled far away, the focused row stays drawn (and focused) among the rows in view.
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await expect.poll(async () => (await drawn()).at(-1)).toBe(COUNT - 1);
    expect(await drawn()).toContain(last);
    expect(await focused_guest()).toBe(`Edit reservation for Guest ${String(last).padStart(4, '0')}`);
    // Once the focus moves to a row in view, the row it left is drawn no more.
    await page.locator('tbody tr[data-index]').last().locator('button').focus();
    await expect.poll(async () => (await drawn()).includes(last)).toBe(false);
  });

  it('draws a short result of the filters whole, as before', async () => {
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.getByRole('searchbox').fill('Guest 0700');
    await expect.poll(() => page.locator('tbody tr').count()).toBe(1);
    expect(await page.locator('table').getAttribute('aria-rowcount')).toBeNull();
    expect(await page.locator('tbody tr[data-index]').count()).toBe(0);
    await page.getByRole('searchbox').fill('');
    await page.locator('table[aria-rowcount]').waitFor();
    expect(faults).toEqual([]);
  });
});
