// The shell against a recording fake bridge: mount order, reload rules, errors, dialogs.
import { beforeEach, describe, expect, it } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import {
  FakeBridge,
  deferred,
  install_bridge,
  new_context,
  ok,
  rejected,
  serve_pages,
  watch_page_faults,
  type Envelope,
} from './support';
import { apartment, booking, loaded } from './fixtures';

const served = serve_pages();

const sea = apartment({ name: 'Sea View', color: 'blue' });
const data = loaded([sea], [booking(sea.id, { guest: 'Ana Horvat', arrival: '2026-07-02', departure: '2026-07-09' })]);

interface Opened {
  context: BrowserContext;
  page: Page;
  fake: FakeBridge;
  faults: string[];
}

async function open(fake: FakeBridge, options: { storage?: Record<string, string>; bridge?: boolean } = {}): Promise<Opened> {
  const context = await new_context(served.browser);
  if (options.bridge !== false) await install_bridge(context, (message) => fake.handle(message));
  if (options.storage) {
    await context.addInitScript((entries: Record<string, string>) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, options.storage);
  }
  const page = await context.newPage();
  const faults = watch_page_faults(page);
  await page.clock.setFixedTime(new Date('2026-07-05T10:00:00+02:00'));
  await page.goto(served.site.url);
  return { context, page, fake, faults };
}

const focus_window = (page: Page) => page.evaluate(() => window.dispatchEvent(new Event('focus')));

describe('loading', () => {
  let opened: Opened | undefined;
  beforeEach(async () => {
    await opened?.context.close();
    opened = undefined;
  });

  it('starts the automatic backup before the first load, then loads once', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data)).answer('backup_auto_save', ok('/sync/Keyfold-auto-1.zip'));
    opened = await open(fake, { storage: { 'keyfold.autoBackup': '{"folder":"/sync"}' } });
    await opened.page.getByText('Ana Horvat').first().waitFor();
    expect(fake.names()).toEqual(['backup_auto_save', 'load_data']);
    expect(fake.calls[0].args).toEqual({ folder: '/sync' });
    expect(fake.calls[1].args).toEqual({});
    const stored = await opened.page.evaluate(() => JSON.parse(localStorage.getItem('keyfold.autoBackup')!));
    expect(stored).toMatchObject({ folder: '/sync', lastPath: '/sync/Keyfold-auto-1.zip', error: '' });
    expect(opened.faults).toEqual([]);
  });

  it('shows "Opening your local workspace…" until the first reply arrives', async () => {
    const reply = deferred<Envelope>();
    const fake = new FakeBridge().answer('load_data', () => reply.promise);
    opened = await open(fake);
    await opened.page.getByText('Opening your local workspace…').waitFor();
    await expect(opened.page.getByRole('button', { name: 'New reservation', exact: true }).isDisabled()).resolves.toBe(true);
    reply.resolve(ok(data));
    await opened.page.getByText('Ana Horvat').first().waitFor();
    await expect(opened.page.getByRole('button', { name: 'New reservation', exact: true }).isDisabled()).resolves.toBe(false);
  });

  it('outside the desktop shell shows the message and never calls a bridge, also on "Try again"', async () => {
    const fake = new FakeBridge();
    opened = await open(fake, { bridge: false });
    const alert = opened.page.getByRole('alert');
    await alert.getByText('We couldn’t open your workspace').waitFor();
    await alert.getByText(/^Open Keyfold as a desktop app to access your local data\. /).waitFor();
    await alert.getByRole('button', { name: 'Try again' }).click();
    await alert.getByText(/^Open Keyfold as a desktop app/).waitFor();
    await focus_window(opened.page);
    expect(fake.calls).toEqual([]);
    expect(opened.faults).toEqual([]);
  });

  it('shows the core\'s message unchanged, as text, and recovers on "Try again"', async () => {
    const message = 'Could not open local data: <b>Permission denied</b> Your existing files have been preserved.';
    const fake = new FakeBridge().answer('load_data', rejected(message));
    opened = await open(fake);
    const alert = opened.page.getByRole('alert');
    await alert.getByText(message, { exact: true }).waitFor();
    expect(await alert.locator('b').count()).toBe(0);
    fake.answer('load_data', ok(data));
    await alert.getByRole('button', { name: 'Try again' }).click();
    await opened.page.getByText('Ana Horvat').first().waitFor();
    expect(await opened.page.getByRole('alert').count()).toBe(0);
    expect(fake.names()).toEqual(['load_data', 'load_data']);
  });

  it('keeps older data under an error: the count and the primary button stay', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    opened = await open(fake);
    await opened.page.getByText('Ana Horvat').first().waitFor();
    fake.answer('load_data', rejected('Database is unavailable. Restart Keyfold.'));
    await focus_window(opened.page);
    await opened.page.getByRole('alert').getByText('Database is unavailable. Restart Keyfold.').waitFor();
    await opened.page.getByRole('button', { name: 'Reservations' }).click();
    expect(await opened.page.locator('.nav-count').textContent()).toBe('1');
    expect(await opened.page.getByRole('button', { name: 'New reservation', exact: true }).isDisabled()).toBe(false);
  });

  it('lets the last reply win when loads overlap', async () => {
    const first = deferred<Envelope>();
    const second = deferred<Envelope>();
    const replies = [first.promise, second.promise];
    const fake = new FakeBridge().answer('load_data', () => replies.shift() ?? Promise.resolve(ok(data)));
    opened = await open(fake);
    await focus_window(opened.page);
    await expect.poll(() => fake.count('load_data')).toBe(2);
    const older = loaded([sea], [booking(sea.id, { guest: 'Older Reply', arrival: '2026-07-02', departure: '2026-07-04' })]);
    const newer = loaded([sea], [booking(sea.id, { guest: 'Newer Reply', arrival: '2026-07-02', departure: '2026-07-04' })]);
    second.resolve(ok(older));
    await opened.page.getByText('Older Reply').first().waitFor();
    first.resolve(ok(newer));
    await opened.page.getByText('Newer Reply').first().waitFor();
    expect(await opened.page.getByText('Older Reply').count()).toBe(0);
  });
});

describe('focus and the About dialog', () => {
  it('reloads on focus only while no dialog is open', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    const { context, page } = await open(fake);
    try {
      await page.getByText('Ana Horvat').first().waitFor();
      await focus_window(page);
      await expect.poll(() => fake.count('load_data')).toBe(2);

      await page.getByRole('button', { name: /About this version/ }).click();
      const dialog = page.getByRole('dialog', { name: 'Your local booking notebook' });
      await dialog.waitFor();
      await focus_window(page);
      await focus_window(page);
      await page.waitForTimeout(200);
      expect(fake.count('load_data')).toBe(2);

      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      await focus_window(page);
      await expect.poll(() => fake.count('load_data')).toBe(3);
      // Changing screen or language loads nothing.
      await page.getByRole('button', { name: 'Payments' }).click();
      await page.getByLabel('Language').selectOption('hr');
      await page.waitForTimeout(200);
      expect(fake.count('load_data')).toBe(3);
    } finally {
      await context.close();
    }
  });

  it('shows the database path only once data has loaded, as text that wraps', async () => {
    const reply = deferred<Envelope>();
    const path = '/home/owner/<i>odd</i>/' + 'very-long-folder-name-'.repeat(8) + 'keyfold.sqlite';
    const fake = new FakeBridge().answer('load_data', () => reply.promise);
    const { context, page } = await open(fake);
    try {
      await page.getByRole('button', { name: /About this version/ }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByText('Assistant integration').waitFor();
      expect(await dialog.getByText('Local database').count()).toBe(0);
      await dialog.getByRole('button', { name: 'Close dialog' }).click();
      await dialog.waitFor({ state: 'detached' });
      reply.resolve(ok({ ...data, databasePath: path }));
      await page.getByText('Ana Horvat').first().waitFor();
      await page.getByRole('button', { name: /About this version/ }).click();
      await dialog.getByText('Local database').waitFor();
      expect(await dialog.locator('.database-path').textContent()).toBe(path);
      const box = await dialog.locator('.database-path').boundingBox();
      const frame = await dialog.boundingBox();
      expect(box!.width).toBeLessThanOrEqual(frame!.width);
      expect(await dialog.locator('i').count()).toBe(0);
    } finally {
      await context.close();
    }
  });

  it('stays open on a repeated Escape only while its owner keeps it', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    const { context, page } = await open(fake);
    try {
      await page.getByText('Ana Horvat').first().waitFor();
      for (let round = 0; round < 3; round += 1) {
        await page.getByRole('button', { name: /About this version/ }).click();
        const dialog = page.getByRole('dialog');
        await dialog.waitFor();
        expect(await page.evaluate(() => document.querySelector('dialog')!.matches(':modal'))).toBe(true);
        await page.keyboard.press('Escape');
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
      }
      expect(await page.locator('dialog').count()).toBe(0);
    } finally {
      await context.close();
    }
  });
});

describe('the sidebar and the top bar', () => {
  it('marks the current screen, keeps the version and empties the search where it should', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    const { context, page } = await open(fake);
    try {
      await page.getByText('Ana Horvat').first().waitFor();
      const nav = page.getByRole('navigation', { name: 'Main navigation' });
      expect(await nav.getByRole('button').allTextContents()).toEqual([
        'Calendar', 'Reservations1', 'Apartments', 'Payments', 'Documents', 'Pricing', 'Backup & Restore',
      ]);
      expect(await nav.getByRole('button', { name: 'Calendar' }).getAttribute('aria-current')).toBe('page');
      expect(await page.locator('.about-button').textContent()).toBe('About this version0.2.3');
      expect(await page.locator('.breadcrumb').textContent()).toBe('Your workspace/Calendar');

      await nav.getByRole('button', { name: /Reservations/ }).click();
      const search = page.getByRole('searchbox', { name: 'Search reservations' });
      await search.fill('ana');
      await nav.getByRole('button', { name: 'Payments' }).click();
      expect(await search.inputValue()).toBe('ana');
      await page.getByLabel('Arrival year').selectOption('all');
      await nav.getByRole('button', { name: 'Pricing' }).click();
      await page.getByRole('heading', { name: 'Pricing' }).waitFor();
      await nav.getByRole('button', { name: /Reservations/ }).click();
      expect(await search.inputValue()).toBe('');
      expect(await page.getByLabel('Arrival year').inputValue()).toBe('all');

      await search.fill('ana');
      await page.getByRole('button', { name: 'View all reservations' }).count();
      await nav.getByRole('button', { name: 'Calendar' }).click();
      await page.getByRole('button', { name: 'View all reservations' }).click();
      expect(await search.inputValue()).toBe('');
    } finally {
      await context.close();
    }
  });
});

describe('the production page', () => {
  it('is one module script and one style sheet with hashed names, nothing inline', async () => {
    const { readFileSync, readdirSync } = await import('node:fs');
    const { join } = await import('node:path');
    const { DIST_DIR } = await import('./support');
    const html = readFileSync(join(DIST_DIR, 'index.html'), 'utf8');
    const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)];
    expect(scripts).toHaveLength(1);
    expect(scripts[0][1]).toMatch(/type="module" crossorigin src="\/assets\/index-[\w-]+\.js"/);
    expect(scripts[0][2]).toBe('');
    expect([...html.matchAll(/<link rel="stylesheet" crossorigin href="\/assets\/index-[\w-]+\.css">/g)]).toHaveLength(1);
    expect(html).toMatch(/<html lang="en">/);
    expect(html).toMatch(/<meta name="theme-color" content="#183e36" \/>/);
    expect(html).toMatch(/<div id="root"><\/div>/);
    expect(html).not.toMatch(/modulepreload|\son\w+=/);
    expect(readdirSync(join(DIST_DIR, 'assets')).map((f) => f.replace(/-[\w-]+\./, '-#.')).sort()).toEqual(['index-#.css', 'index-#.js']);
    const bundle = readdirSync(join(DIST_DIR, 'assets')).find((f) => f.endsWith('.js'))!;
    const code = readFileSync(join(DIST_DIR, 'assets', bundle), 'utf8');
    expect(code).not.toMatch(/\bnew Function\b|\beval\(/);
  });

  it('runs under the desktop policy without a violation', async () => {
    const fake = new FakeBridge().answer('load_data', ok(data));
    const context = await new_context(served.browser);
    try {
      await install_bridge(context, (message) => fake.handle(message));
      await context.addInitScript(() => {
        const seen: string[] = [];
        (window as unknown as { violations: string[] }).violations = seen;
        document.addEventListener('securitypolicyviolation', (event) => seen.push(`${event.violatedDirective} ${event.blockedURI}`));
      });
      const page = await context.newPage();
      const faults = watch_page_faults(page);
      await page.clock.setFixedTime(new Date('2026-07-05T10:00:00+02:00'));
      await page.goto(served.site.url);
      await page.getByText('Ana Horvat').first().waitFor();
      await page.getByRole('button', { name: /About this version/ }).click();
      await page.keyboard.press('Escape');
      expect(await page.evaluate(() => (window as unknown as { violations: string[] }).violations)).toEqual([]);
      expect(faults).toEqual([]);
    } finally {
      await context.close();
    }
  });
});
