// Narrow windows in both languages, with a peak month's amounts: the page never scrolls
// sideways (tables scroll inside their own container), statistics values stay inside their
// cards, and next-arrival cards show their whole texts.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { FakeBridge, install_bridge, new_context, ok, serve_pages, stat_values, watch_page_faults } from './support';
import { apartment, booking, loaded } from './fixtures';

const served = serve_pages();

const NOW = new Date('2026-07-05T10:00:00+02:00');

const sea = apartment({ name: 'Sea View Penthouse', color: 'blue' });
const garden = apartment({ name: 'Garden Studio by the Old Olive Grove', color: 'terracotta' });
// July: 29,830.50 booked, 3,080.50 of it still due; every stay arrives after today.
const peak = loaded(
  [sea, garden],
  [
    booking(sea.id, { guest: 'Ana-Marija Kovačević Horvat', arrival: '2026-07-06', departure: '2026-07-20', totalCents: 1_575_000, depositCents: 472_500, depositPaid: true, balancePaid: true }),
    booking(garden.id, { guest: 'Maximilian Alexander von Brandenburg', arrival: '2026-07-08', departure: '2026-07-22', totalCents: 1_100_000, depositCents: 330_000, depositPaid: true, balancePaid: true }),
    booking(sea.id, { guest: 'Li Wei', arrival: '2026-07-22', departure: '2026-07-29', totalCents: 308_050, depositCents: 0 }),
    booking(garden.id, { guest: 'Jo', arrival: '2026-07-25', departure: '2026-07-26', totalCents: 0, depositCents: 0 }),
  ],
);

const PEAK_STATS = {
  en: { 'BOOKING VALUE': '€29,830.50', OUTSTANDING: '€3,080.50' },
  hr: { 'VRIJEDNOST REZERVACIJA': '29.830,50\u00a0€', 'PREOSTALO ZA UPLATU': '3.080,50\u00a0€' },
};

async function open(width: number, language: 'en' | 'hr'): Promise<Page> {
  const context = await new_context(served.browser, { viewport: { width, height: 900 } });
  const fake = new FakeBridge().answer('load_data', ok(peak));
  await install_bridge(context, (message) => fake.handle(message));
  if (language === 'hr') await context.addInitScript(() => localStorage.setItem('keyfold-language', 'hr'));
  const page = await context.newPage();
  const faults = watch_page_faults(page);
  page.on('close', () => expect(faults).toEqual([]));
  await page.clock.setFixedTime(NOW);
  await page.goto(served.site.url);
  await page.locator('.page-footer').waitFor();
  return page;
}

async function choose(page: Page, index: number) {
  await page.locator('nav button').nth(index).click();
  await page.locator('.page-footer').waitFor();
}

/** How far the page itself scrolls sideways, after trying to scroll it right. */
async function page_overflow(page: Page): Promise<number> {
  return page.evaluate(() => {
    window.scrollTo(10_000, 0);
    const root = document.scrollingElement!;
    return Math.max(root.scrollWidth - root.clientWidth, window.scrollX);
  });
}

/** Every text box inside `selector` that is wider than the box its parent gives it. */
async function overflowing(page: Page, selector: string): Promise<string[]> {
  return page.locator(selector).evaluateAll((elements) =>
    elements.flatMap((element) => {
      const parent = element.parentElement!.getBoundingClientRect();
      const style = getComputedStyle(element.parentElement!);
      const right = parent.right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth);
      const box = element.getBoundingClientRect();
      const cut = element.scrollWidth > element.clientWidth + 0.5 || box.right > right + 0.5;
      return cut ? [`${element.textContent} (${Math.round(box.right - right)} px)`] : [];
    }),
  );
}

const WIDTHS = [600, 800, 801, 850, 900, 950, 990];

describe.each(['en', 'hr'] as const)('a narrow window in %s', (language) => {
  it.each(WIDTHS)('at %i px the lists scroll inside their tables and the page never sideways', async (width) => {
    const page = await open(width, language);
    for (const [index, rows] of [[1, 4], [3, 1]] as const) {
      await choose(page, index);
      await expect.poll(() => page.locator('.table-scroll tbody tr').count()).toBe(rows);
      expect(await page_overflow(page), `screen ${index}`).toBe(0);
      const table = await page.locator('.table-scroll').evaluate((scroll) => ({
        scrolls: scroll.scrollWidth > scroll.clientWidth,
        fits: scroll.getBoundingClientRect().right <= document.documentElement.clientWidth,
      }));
      expect(table.fits).toBe(true);
      if (width <= 900) expect(table.scrolls).toBe(true);
    }
    await page.context().close();
  });

  it.each(WIDTHS)('at %i px the statistics values and the arrival cards keep their texts inside', async (width) => {
    const page = await open(width, language);
    expect(await stat_values(page)).toMatchObject(PEAK_STATS[language]);
    expect(await overflowing(page, '.stat strong')).toEqual([]);
    await expect.poll(() => page.locator('.arrival-card').count()).toBe(4);
    expect(await overflowing(page, '.arrival-info > *')).toEqual([]);
    expect(await overflowing(page, '.arrival-card > *')).toEqual([]);
    expect(await page_overflow(page)).toBe(0);
    await choose(page, 3);
    expect(await overflowing(page, '.stat strong')).toEqual([]);
    await page.context().close();
  });
});
