// The screens drawn from loaded records (fake bridge): statistics, month steps, the grid's
// geometry, the table's cells, filters, Croatian, breakpoints and the style sheet's measures.
import { describe, expect, it } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { FakeBridge, install_bridge, new_context, ok, serve_pages, stat_values, watch_page_faults } from './support';
import { apartment, booking, loaded } from './fixtures';
import type { LoadedData } from '../../src/records';

const served = serve_pages();

// Today is Sunday 5 July 2026 in Zagreb.
const NOW = new Date('2026-07-05T10:00:00+02:00');

const sea = apartment({ name: 'Sea View', color: 'blue', adults: 4, children: 2 });
const garden = apartment({ name: 'Garden <b>Studio</b>', color: 'terracotta', adults: 2, children: 0 });
const loft = apartment({ name: 'Old Loft', color: 'lavender', archived: true });
const fixture = loaded(
  [sea, garden, loft],
  [
    booking(sea.id, { guest: 'Ana Horvat', email: 'ana@example.hr', arrival: '2026-07-02', departure: '2026-07-09', totalCents: 70000, depositCents: 21000, depositPaid: true }),
    booking(sea.id, { guest: 'Marko Babić', arrival: '2026-07-09', departure: '2026-07-12', totalCents: 30000, depositPaid: true, balancePaid: true }),
    booking(garden.id, { guest: '<img src=x onerror=alert(1)>', arrival: '2026-06-29', departure: '2026-07-03', totalCents: 40000, depositCents: 0 }),
    booking(loft.id, { guest: 'Old Guest', arrival: '2026-07-20', departure: '2026-07-25', totalCents: 0, depositCents: 0 }),
    booking(garden.id, { guest: 'Zoe Cancelled', arrival: '2026-07-14', departure: '2026-07-18', cancelled: true }),
    booking(sea.id, { guest: 'Last Year', source: 'Airbnb', arrival: '2025-12-30', departure: '2026-01-02', totalCents: 45000, depositCents: 10000 }),
    booking(sea.id, { guest: 'Yesterday Arrival', arrival: '2026-07-04', departure: '2026-07-05', totalCents: 10000, depositCents: 0 }),
  ],
);

async function open(data: LoadedData = fixture, options: { viewport?: { width: number; height: number }; hr?: boolean } = {}) {
  const context = await new_context(served.browser, { viewport: options.viewport });
  const fake = new FakeBridge().answer('load_data', ok(data));
  await install_bridge(context, (message) => fake.handle(message));
  if (options.hr) await context.addInitScript(() => localStorage.setItem('keyfold-language', 'hr'));
  const page = await context.newPage();
  const faults = watch_page_faults(page);
  await page.clock.setFixedTime(NOW);
  await page.goto(served.site.url);
  await page.locator('.page-footer').waitFor();
  return { context, page, fake, faults };
}

async function with_page<T>(run: (page: Page, context: BrowserContext, faults: string[]) => Promise<T>, data?: LoadedData, options?: Parameters<typeof open>[1]) {
  const { context, page, faults } = await open(data, options);
  try {
    return await run(page, context, faults);
  } finally {
    await context.close();
  }
}

describe('the Calendar screen', () => {
  it('counts the month\'s live stays and steps between months', async () => {
    await with_page(async (page, _context, faults) => {
      expect(await page.locator('.month-controls h2').textContent()).toBe('July 2026');
      // Ana 7 nights, Marko 3, the garden stay 2 of its 4, Old Guest 5, Yesterday 1; Zoe is cancelled.
      expect(await stat_values(page)).toEqual({
        RESERVATIONS: '5',
        'BOOKED NIGHTS': '18',
        'BOOKING VALUE': '€1,500.00',
        OUTSTANDING: '€990.00',
      });
      await page.getByRole('button', { name: 'Previous month' }).click();
      expect(await page.locator('.month-controls h2').textContent()).toBe('June 2026');
      expect(await stat_values(page)).toMatchObject({ RESERVATIONS: '1', 'BOOKED NIGHTS': '2', 'BOOKING VALUE': '€400.00' });
      for (let i = 0; i < 6; i += 1) await page.getByRole('button', { name: 'Previous month' }).click();
      expect(await page.locator('.month-controls h2').textContent()).toBe('December 2025');
      expect(await stat_values(page)).toMatchObject({ RESERVATIONS: '1', 'BOOKED NIGHTS': '2', 'BOOKING VALUE': '€450.00' });
      await page.getByRole('button', { name: 'Next month' }).click();
      expect(await stat_values(page)).toMatchObject({ RESERVATIONS: '1', 'BOOKED NIGHTS': '1', 'BOOKING VALUE': '€450.00' });
      await page.getByRole('button', { name: 'Today', exact: true }).click();
      expect(await page.locator('.month-controls h2').textContent()).toBe('July 2026');
      expect(await page.locator('.panel-toolbar > .subtle').first().textContent()).toBe('2 active apartments');
      expect(faults).toEqual([]);
    });
  });

  it.each([
    ['1900-01-10T12:00:00Z', 'January 1900', 'Previous month', 'Next month'],
    ['2199-12-20T12:00:00Z', 'December 2199', 'Next month', 'Previous month'],
  ])('on %s stops at %s', async (now, title, blocked, free) => {
    const context = await new_context(served.browser, { timezoneId: 'UTC' });
    try {
      const fake = new FakeBridge().answer('load_data', ok(loaded([sea], [])));
      await install_bridge(context, (message) => fake.handle(message));
      const page = await context.newPage();
      await page.clock.setFixedTime(new Date(now));
      await page.goto(served.site.url);
      expect(await page.locator('.month-controls h2').textContent()).toBe(title);
      expect(await page.getByRole('button', { name: blocked }).isDisabled()).toBe(true);
      await page.getByRole('button', { name: free }).click();
      expect(await page.locator('.month-controls h2').textContent()).not.toBe(title);
      expect(await page.getByRole('button', { name: blocked }).isDisabled()).toBe(false);
      await page.getByRole('button', { name: 'Today', exact: true }).click();
      expect(await page.locator('.month-controls h2').textContent()).toBe(title);
    } finally {
      await context.close();
    }
  });

  it('draws the grid: columns, weekends, today, blocks side by side, archived rows', async () => {
    await with_page(async (page) => {
      const rows = page.locator('.calendar-row:not(.calendar-days)');
      expect(await rows.locator('.apartment-cell strong').allTextContents()).toEqual(['Garden <b>Studio</b>', 'Sea View', 'Old Loft']);
      expect(await rows.locator('.apartment-cell .subtle').allTextContents()).toEqual(['2 guests', '6 guests', 'Archived']);
      expect(await page.locator('.day-heading').count()).toBe(31);
      expect(await page.locator('.day-heading.is-today strong').allTextContents()).toEqual(['5']);
      expect(await page.locator('.day-heading span').first().textContent()).toBe('W');
      const loft_cells = rows.nth(2).locator('.day-cell');
      expect(await loft_cells.evaluateAll((cells) => cells.every((c) => (c as HTMLButtonElement).disabled))).toBe(true);
      expect(await rows.nth(1).locator('.day-cell.weekend').count()).toBe(8);
      expect(await rows.nth(1).locator('.day-cell.is-today').getAttribute('aria-label')).toBe('New reservation in Sea View on 2026-07-05');

      const grid = await page.locator('.calendar-grid').boundingBox();
      expect(grid!.width).toBeGreaterThanOrEqual(1484);
      const label = await rows.nth(1).locator('.apartment-cell').boundingBox();
      expect(label!.width).toBe(182);
      const track = await rows.nth(1).locator('.booking-track').boundingBox();
      expect(track!.height).toBeGreaterThanOrEqual(90);
      const day = (track!.width) / 31;

      const ana = page.getByRole('button', { name: 'Open Ana Horvat, 2026-07-02 to 2026-07-09' });
      const marko = page.getByRole('button', { name: 'Open Marko Babić, 2026-07-09 to 2026-07-12' });
      const a = (await ana.boundingBox())!;
      const m = (await marko.boundingBox())!;
      // Within a pixel: the day track's width is shared out in fractions.
      const near = (actual: number, wanted: number) => expect(Math.abs(actual - wanted)).toBeLessThan(1.5);
      near(a.x - track!.x, day * 1 + 2);
      near(a.width, day * 7 - 4);
      near(a.y - track!.y, 19);
      near(track!.y + track!.height - (a.y + a.height), 19);
      near(m.x - (a.x + a.width), 4);
      expect(await ana.getAttribute('data-tip')).toBe('Ana Horvat · 2 Jul – 9 Jul');
      expect(await ana.locator('span').textContent()).toBe('7 nights');
      expect(await marko.locator('span').textContent()).toBe('3 nights · Paid');
      const xss = page.getByRole('button', { name: /^Open <img/ });
      expect(await xss.locator('span').count()).toBe(0);
      expect(await xss.locator('strong').textContent()).toBe('<img src=x onerror=alert(1)>');
      expect(await page.locator('img').count()).toBe(0);
      expect(await page.getByRole('button', { name: /^Open Zoe/ }).count()).toBe(0);

      const block_colours = await page.locator('.booking-block.terracotta').evaluate((el) => {
        const s = getComputedStyle(el);
        return [s.color, s.backgroundColor, s.borderLeftColor, s.borderLeftWidth, s.borderRadius];
      });
      expect(block_colours).toEqual(['rgb(149, 104, 81)', 'rgb(242, 229, 220)', 'rgb(197, 155, 124)', '3px', '4px']);
      const marker = await page.locator('.apartment-marker.terracotta').evaluate((el) => {
        const s = getComputedStyle(el);
        return [s.backgroundColor, s.width, s.height];
      });
      expect(marker).toEqual(['rgb(197, 155, 124)', '7px', '7px']);
      // The apartment column stays in view while the days scroll.
      await page.locator('.calendar-scroll').evaluate((el) => (el.scrollLeft = 400));
      const scroller = await page.locator('.calendar-scroll').boundingBox();
      const after = await rows.nth(1).locator('.apartment-cell').boundingBox();
      expect(Math.abs(after!.x - scroller!.x)).toBeLessThan(1.5);
    }, fixture, { viewport: { width: 1320, height: 1000 } });
  });

  it('lists the next four live arrivals from today', async () => {
    const stays = ['2026-07-05', '2026-07-06', '2026-07-07', '2026-07-08', '2026-07-09'].map((day, i) =>
      booking(sea.id, { guest: `guest number${i}`, arrival: day, departure: `2026-07-${String(10 + i)}` }),
    );
    const data = loaded([sea], [booking(sea.id, { guest: 'Still Here', arrival: '2026-07-04', departure: '2026-07-20' }), booking(sea.id, { guest: 'X Cancelled', arrival: '2026-07-05', departure: '2026-07-06', cancelled: true }), ...stays]);
    await with_page(async (page) => {
      const cards = page.locator('.arrival-card');
      expect(await cards.locator('strong').allTextContents()).toEqual(['guest number0', 'guest number1', 'guest number2', 'guest number3']);
      expect(await cards.first().locator('.initials').textContent()).toBe('gn');
      expect(await cards.first().locator('.arrival-info .subtle').textContent()).toBe('Sea View · 5 nights');
      expect(await cards.first().locator('.arrival-date').textContent()).toBe('5 Jul');
    }, data);
    await with_page(async (page) => {
      await page.getByText('No upcoming arrivals yet. Your next guests will appear here.').waitFor();
    }, loaded([sea], []));
  });

  it('with no apartment offers the first one; with archived ones only, no new reservation', async () => {
    await with_page(async (page) => {
      await page.getByText('Your first apartment starts here').waitFor();
      expect(await page.getByRole('button', { name: 'New reservation', exact: true }).isDisabled()).toBe(true);
      expect(await page.locator('.panel-toolbar > .subtle').first().textContent()).toBe('0 active apartments');
      await page.getByRole('button', { name: 'Apartments' }).click();
      await page.getByText('Make yourself at home').waitFor();
      expect(await page.getByRole('button', { name: 'Add apartment' }).isDisabled()).toBe(false);
    }, loaded([], []));
    await with_page(async (page) => {
      await page.getByText('No active apartments').waitFor();
      expect(await page.getByRole('button', { name: 'New reservation', exact: true }).isDisabled()).toBe(true);
      expect(await page.locator('.panel-toolbar > .subtle').first().textContent()).toBe('0 active apartments');
    }, loaded([loft], []));
    await with_page(async (page) => {
      expect(await page.locator('.panel-toolbar > .subtle').first().textContent()).toBe('1 active apartment');
    }, loaded([sea, loft], []));
  });
});

describe('the Reservations and Payments screens', () => {
  it('filters by year, apartment, search and cancellation', async () => {
    await with_page(async (page) => {
      await page.getByRole('button', { name: /^Reservations/ }).click();
      const guests = () => page.locator('tbody tr td:first-child strong').allTextContents();
      expect(await page.getByLabel('Arrival year').locator('option').allTextContents()).toEqual(['All years', '2026', '2025']);
      expect(await page.getByLabel('Apartment').locator('option').allTextContents()).toEqual([
        'All apartments', 'Garden <b>Studio</b>', 'Sea View', 'Old Loft (Archived)',
      ]);
      expect(await guests()).toEqual(['<img src=x onerror=alert(1)>', 'Ana Horvat', 'Yesterday Arrival', 'Marko Babić', 'Old Guest']);
      expect(await page.locator('.nav-count').textContent()).toBe('5');
      await page.getByLabel('Show cancelled').check();
      expect(await guests()).toContain('Zoe Cancelled');
      expect(await page.locator('.nav-count').textContent()).toBe('6');
      await page.getByLabel('Arrival year').selectOption('2025');
      expect(await guests()).toEqual(['Last Year']);
      await page.getByLabel('Arrival year').selectOption('all');
      await page.getByLabel('Apartment').selectOption(String(garden.id));
      expect(await guests()).toEqual(['<img src=x onerror=alert(1)>', 'Zoe Cancelled']);
      await page.getByLabel('Apartment').selectOption('all');
      await page.getByRole('searchbox').fill('  HORVAT   sea ');
      expect(await guests()).toEqual(['Ana Horvat']);
      await page.getByRole('searchbox').fill('airbnb');
      expect(await guests()).toEqual(['Last Year']);
      await page.getByRole('searchbox').fill('nobody-at-all');
      await page.getByText('Nothing here just yet').waitFor();
      expect(await page.locator('.nav-count').textContent()).toBe('0');
    });
  });

  it('draws the table\'s cells', async () => {
    await with_page(async (page) => {
      await page.getByRole('button', { name: /^Reservations/ }).click();
      await page.getByLabel('Arrival year').selectOption('all');
      await page.getByLabel('Show cancelled').check();
      const row = (guest: string) =>
        page.locator('tbody tr').filter({ has: page.getByText(guest, { exact: true }) }).locator('td').evaluateAll((cells) => cells.map((c) => c.textContent));
      expect(await row('Ana Horvat')).toEqual(['Ana HorvatSea View', '2 Jul–9 Jul2026 · 7 nights', '2', '€700.00', '€490.00', 'Part paid', 'Open']);
      expect(await row('Last Year')).toEqual(['Last YearSea View', '30 Dec–2 Jan2025–2026 · 3 nights', '2', '€450.00', '€450.00', 'Unpaid', 'Open']);
      expect(await row('Zoe Cancelled')).toEqual(['Zoe CancelledGarden <b>Studio</b>', '14 Jul–18 Jul2026 · 4 nights', '2', '€500.00', '—', 'Cancelled', 'Open']);
      expect(await row('Old Guest')).toEqual(['Old GuestOld Loft', '20 Jul–25 Jul2026 · 5 nights', '2', '€0.00', '€0.00', 'Paid', 'Open']);
      expect(await page.locator('th .sr-only').textContent()).toBe('Action');
      expect(await page.getByRole('button', { name: 'Edit reservation for Ana Horvat' }).count()).toBe(1);
      const pills = await page.locator('tbody .pill').evaluateAll((els) => els.map((e) => [e.textContent, e.className]));
      expect(pills).toContainEqual(['Paid', 'pill green']);
      expect(pills).toContainEqual(['Cancelled', 'pill']);
      expect(await page.locator('img').count()).toBe(0);
    });
  });

  it('Payments counts every live stay but lists only balances due', async () => {
    await with_page(async (page) => {
      await page.getByRole('button', { name: 'Payments' }).click();
      await page.getByLabel('Show cancelled').count();
      expect(await page.getByLabel('Show cancelled').count()).toBe(0);
      await page.getByText('Reservations with a balance due').waitFor();
      // 2026 live stays: Ana 700 (210 received), Marko 300 paid, garden 400, Old Guest 0, Yesterday 100.
      expect(await stat_values(page)).toEqual({ 'TOTAL BOOKING VALUE': '€1,500.00', RECEIVED: '€510.00', OUTSTANDING: '€990.00' });
      expect(await page.locator('tbody tr td:first-child strong').allTextContents()).toEqual(['<img src=x onerror=alert(1)>', 'Ana Horvat', 'Yesterday Arrival']);
      expect(await page.locator('.stats-grid.payment-stats').evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ').length)).toBe(3);
    });
  });
});

describe('the Apartments screen', () => {
  it('shows one card per apartment with its live reservations', async () => {
    await with_page(async (page) => {
      await page.getByRole('button', { name: 'Apartments' }).click();
      const cards = page.locator('.apartment-card');
      expect(await cards.locator('h3').allTextContents()).toEqual(['Garden <b>Studio</b>', 'Sea View', 'Old Loft']);
      expect(await cards.locator('.pill').allTextContents()).toEqual(['Active', 'Active', 'Archived']);
      expect(await cards.locator('p').allTextContents()).toEqual(['2 adults · 0 children', '4 adults · 2 children', '4 adults · 2 children']);
      expect(await cards.locator('.apartment-card-bottom > span').allTextContents()).toEqual(['1 reservations', '4 reservations', '1 reservations']);
      expect(await cards.nth(2).evaluate((el) => el.classList.contains('archived'))).toBe(true);
      const tile = await cards.nth(0).locator('.apartment-icon').evaluate((el) => [getComputedStyle(el).color, getComputedStyle(el).backgroundColor]);
      expect(tile).toEqual(['rgb(149, 104, 81)', 'rgb(242, 229, 220)']);
    });
  });
});

describe('Croatian', () => {
  it('switches the whole interface at once, without a load, and starts in it next time', async () => {
    const { context, page, fake } = await open();
    try {
      await page.getByLabel('Language').selectOption('hr');
      expect(await page.evaluate(() => document.documentElement.lang)).toBe('hr');
      expect(await page.getByRole('navigation').getByRole('button').allTextContents()).toEqual([
        'Kalendar', 'Rezervacije5', 'Apartmani', 'Plaćanja', 'Dokumenti', 'Cjenik', 'Sigurnosna kopija i vraćanje',
      ]);
      expect(await page.locator('h1').textContent()).toBe('Svi boravci na jednom mjestu.');
      // The subtitle is fixed English.
      expect(await page.locator('.page-heading p').textContent()).toBe('Room to plan. Time to welcome your guests.');
      expect(await page.locator('.month-controls h2').textContent()).toBe(
        new Intl.DateTimeFormat('hr-HR', { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(Date.UTC(2026, 6, 1)),
      );
      expect(await stat_values(page)).toEqual({
        REZERVACIJE: '5',
        'REZERVIRANA NOĆENJA': '18',
        'VRIJEDNOST REZERVACIJA': '1.500,00\u00a0€',
        'PREOSTALO ZA UPLATU': '990,00\u00a0€',
      });
      expect(await page.getByRole('button', { name: 'Previous month' }).count()).toBe(1);
      expect(await page.locator('.breadcrumb').textContent()).toBe('Vaš radni prostor/Kalendar');
      await page.getByRole('button', { name: 'Dokumenti' }).click();
      expect(await page.locator('h1').textContent()).toBe('Document settings');
      await page.getByRole('button', { name: 'Cjenik' }).click();
      expect(await page.locator('.page-heading p').textContent()).toBe('Sezonske cijene po apartmanu.');
      await page.getByRole('button', { name: /^Rezervacije/ }).click();
      await page.getByLabel('Godina dolaska').selectOption('all');
      await page.getByLabel('Prikaži otkazane').check();
      expect(await page.locator('thead th').allTextContents()).toEqual(['Gost / apartman', 'Boravak', 'Gosti', 'Ukupno', 'Preostalo', 'Status', 'Action']);
      expect(await page.getByLabel('Apartman', { exact: true }).locator('option').last().textContent()).toBe('Old Loft (Arhiviran)');
      const statuses = await page.locator('tbody .pill').allTextContents();
      expect(new Set(statuses)).toEqual(new Set(['Neplaćeno', 'Djelomično plaćeno', 'Plaćeno', 'Otkazano']));
      expect(fake.count('load_data')).toBe(1);

      const reopened = await context.newPage();
      await reopened.clock.setFixedTime(NOW);
      await reopened.goto(served.site.url);
      expect(await reopened.evaluate(() => document.documentElement.lang)).toBe('hr');
      await reopened.getByText('Svi boravci na jednom mjestu.').waitFor();
      expect(await reopened.getByLabel('Language').inputValue()).toBe('hr');
    } finally {
      await context.close();
    }
  });

  it.each(['HR', 'hr-HR', 'en'])('starts in English with %j stored', async (stored) => {
    const context = await new_context(served.browser);
    try {
      const fake = new FakeBridge().answer('load_data', ok(fixture));
      await install_bridge(context, (message) => fake.handle(message));
      await context.addInitScript((value) => localStorage.setItem('keyfold-language', value), stored);
      const page = await context.newPage();
      await page.goto(served.site.url);
      await page.getByText('Every stay, in one place.').waitFor();
      expect(await page.evaluate(() => document.documentElement.lang)).toBe('en');
    } finally {
      await context.close();
    }
  });
});

describe('layout', () => {
  const measure = (page: Page) =>
    page.evaluate(() => {
      const box = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
      const style = (selector: string) => getComputedStyle(document.querySelector(selector)!);
      return {
        sidebar: box('.sidebar').width,
        main_left: box('main').left,
        about_visible: style('.sidebar-bottom').display !== 'none',
        nav_label_size: style('.nav-item span').fontSize,
        stats_columns: style('.stats-grid').gridTemplateColumns.split(' ').length,
        arrival_columns: style('.arrival-grid').gridTemplateColumns.split(' ').length,
        topbar: [box('.topbar').height, style('.topbar').paddingLeft],
        content_padding: [style('.page-content').paddingTop, style('.page-content').paddingLeft],
        looking_ahead: style('.arrivals .tiny-label').display !== 'none',
      };
    });

  it.each([
    [1320, { sidebar: 224, main_left: 224, about_visible: true, stats_columns: 4, arrival_columns: 2, topbar: [73, '38px'], content_padding: ['35px', '38px'], looking_ahead: true }],
    [1101, { sidebar: 224, main_left: 224, about_visible: true, stats_columns: 4, arrival_columns: 2 }],
    [1100, { sidebar: 195, main_left: 195, about_visible: true, stats_columns: 4, arrival_columns: 2, topbar: [73, '25px'], content_padding: ['29px', '25px'], looking_ahead: false }],
    [801, { sidebar: 195, main_left: 195, about_visible: true, stats_columns: 4 }],
    [800, { sidebar: 72, main_left: 72, about_visible: false, nav_label_size: '0px', stats_columns: 2, arrival_columns: 1 }],
  ])('at %d px wide', async (width, expected) => {
    await with_page(async (page) => {
      expect(await measure(page)).toMatchObject(expected);
    }, fixture, { viewport: { width, height: 860 } });
  });

  it('keeps the palette and the controls\' measures', async () => {
    await with_page(async (page) => {
      const styles = await page.evaluate(() => {
        const style = (selector: string) => getComputedStyle(document.querySelector(selector)!);
        const primary = document.querySelector('.page-heading .button.primary') as HTMLButtonElement;
        return {
          body: [style('body').backgroundColor, style('body').color, style('body').fontSize],
          sidebar: [style('.sidebar').backgroundColor, style('.sidebar').borderRightColor],
          selected: [style('.nav-item.selected').backgroundColor, style('.nav-item.selected').color],
          brand_tile: style('.brand-icon').backgroundColor,
          primary: [getComputedStyle(primary).backgroundColor, getComputedStyle(primary).color],
          heading: style('.page-heading h1').color,
          panel: [style('.panel').borderRadius, style('.panel').overflow],
          stat: [style('.stat').borderRadius, style('.stat').paddingTop, style('.stat').paddingLeft],
        };
      });
      expect(styles).toEqual({
        body: ['rgb(247, 248, 245)', 'rgb(36, 60, 53)', '14px'],
        sidebar: ['rgb(240, 243, 237)', 'rgb(224, 229, 220)'],
        selected: ['rgb(223, 233, 221)', 'rgb(36, 75, 56)'],
        brand_tile: 'rgb(35, 78, 66)',
        primary: ['rgb(41, 78, 63)', 'rgb(255, 255, 255)'],
        heading: 'rgb(35, 62, 51)',
        panel: ['9px', 'hidden'],
        stat: ['9px', '19px', '20px'],
      });
    });
    // A disabled primary button keeps its colours at 45 % and does not darken under the pointer.
    await with_page(async (page) => {
      const button = page.getByRole('button', { name: 'New reservation', exact: true });
      await button.hover({ force: true });
      const look = await button.evaluate((el) => [getComputedStyle(el).opacity, getComputedStyle(el).backgroundColor, getComputedStyle(el).cursor]);
      expect(look).toEqual(['0.45', 'rgb(41, 78, 63)', 'default']);
    }, loaded([], []));
  });
});
