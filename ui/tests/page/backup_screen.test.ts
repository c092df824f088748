// The Backup & Restore screen against a recording fake bridge: export and restore outcomes in
// both languages, the reload after a restore, the automatic backup's lines and buttons, and the
// two independent busy halves of the screen.
import { afterEach, describe, expect, it } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { FakeBridge, deferred, install_bridge, new_context, ok, rejected, serve_pages, watch_page_faults, type Envelope } from './support';
import { apartment, booking, loaded } from './fixtures';

const served = serve_pages();

const sea = apartment({ name: 'Sea View', color: 'blue' });
const before = loaded([sea], [booking(sea.id, { guest: 'Ana Horvat', arrival: '2026-07-02', departure: '2026-07-09' })]);
const after = loaded([sea], [booking(sea.id, { guest: 'Restored Guest', arrival: '2026-07-02', departure: '2026-07-09' })]);

const SCREEN_NAME = { en: 'Backup & Restore', hr: 'Sigurnosna kopija i vraćanje' } as const;
type Language = keyof typeof SCREEN_NAME;

let context: BrowserContext | undefined;

afterEach(async () => {
  await context?.close();
  context = undefined;
});

/** The shell on the Backup & Restore screen, with the given language and stored settings. */
async function open_screen(fake: FakeBridge, options: { language?: Language; autoBackup?: string } = {}): Promise<{ page: Page; faults: string[] }> {
  const language = options.language ?? 'en';
  context = await new_context(served.browser);
  await install_bridge(context, (message) => fake.handle(message));
  await context.addInitScript(
    ([lang, settings]) => {
      localStorage.setItem('keyfold-language', lang);
      if (settings !== null) localStorage.setItem('keyfold.autoBackup', settings);
    },
    [language, options.autoBackup ?? null] as const,
  );
  const page = await context.newPage();
  const faults = watch_page_faults(page);
  await page.clock.setFixedTime(new Date('2026-07-05T10:00:00+02:00'));
  await page.goto(served.site.url);
  await page.locator('.page-footer').waitFor();
  await page.getByRole('button', { name: SCREEN_NAME[language] }).click();
  await page.locator('.backup-panel').waitFor();
  return { page, faults };
}

const status_line = (page: Page) => page.locator('.backup-status');

describe('export and restore', () => {
  const PATH = '/home/owner/Keyfold-backup.zip';
  const SAFETY = '/home/owner/.local/share/app.keyfold.Keyfold/before-restore-1783238400000000000.zip';
  const VALIDATION = 'manifest.json: Invalid manifest digest for bookings.csv';
  const cases: Array<[Language, string, string, Envelope, string | null]> = [
    ['en', 'Save ZIP backup', 'backup_export', ok(PATH), `Backup saved: ${PATH}`],
    ['hr', 'Spremi ZIP kopiju', 'backup_export', ok(PATH), `Kopija spremljena: ${PATH}`],
    ['en', 'Save ZIP backup', 'backup_export', ok(null), null],
    ['hr', 'Spremi ZIP kopiju', 'backup_export', rejected('No space left on device'), 'No space left on device'],
    ['en', 'Select restore folder', 'backup_restore', ok(SAFETY), `Data restored. Safety backup of previous data: ${SAFETY}`],
    ['hr', 'Odaberi mapu za vraćanje', 'backup_restore', ok(SAFETY), `Podaci su vraćeni. Sigurnosna kopija prethodnih podataka: ${SAFETY}`],
    ['hr', 'Odaberi mapu za vraćanje', 'backup_restore', ok(null), null],
    ['en', 'Select restore folder', 'backup_restore', rejected(VALIDATION), VALIDATION],
  ];

  it.each(cases)('%s "%s" answered %j', async (language, button, command, answer, shown) => {
    const fake = new FakeBridge().answer('load_data', ok(before)).answer(command, answer);
    const { page, faults } = await open_screen(fake, { language });
    await page.getByRole('button', { name: button }).click();
    await expect.poll(() => fake.count(command)).toBe(1);
    await page.locator('.backup-progress').waitFor({ state: 'detached' });
    if (shown === null) expect(await status_line(page).count()).toBe(0);
    else expect(await status_line(page).textContent()).toBe(shown);
    expect(fake.calls.find((call) => call.cmd === command)!.args).toEqual({});
    // Only a restore that replaced the data reloads it.
    const restored = command === 'backup_restore' && answer.ok && answer.value !== null;
    expect(fake.count('load_data')).toBe(restored ? 2 : 1);
    expect(await page.getByRole('button', { name: button }).isEnabled()).toBe(true);
    expect(faults).toEqual([]);
  });

  it('reloads before it reports a restore, and reports a refused reload instead', async () => {
    const reload = deferred<Envelope>();
    const fake = new FakeBridge().answer('load_data', ok(before)).answer('backup_restore', ok('/data/before-restore-1.zip'));
    const { page } = await open_screen(fake);
    fake.answer('load_data', () => reload.promise);
    await page.getByRole('button', { name: 'Select restore folder' }).click();
    await expect.poll(() => fake.count('load_data')).toBe(2);
    expect(fake.names()).toEqual(['load_data', 'backup_restore', 'load_data']);
    await page.getByText('Working…').waitFor();
    expect(await status_line(page).count()).toBe(0);
    reload.resolve(ok(after));
    await status_line(page).getByText('Data restored. Safety backup of previous data: /data/before-restore-1.zip').waitFor();
    await page.getByRole('button', { name: 'Calendar' }).click();
    await page.getByText('Restored Guest').first().waitFor();

    fake.answer('load_data', rejected('Database is unavailable. Restart Keyfold.'));
    await page.getByRole('button', { name: 'Backup & Restore' }).click();
    // A fresh screen: no status from its earlier visit.
    expect(await status_line(page).count()).toBe(0);
    await page.getByRole('button', { name: 'Select restore folder' }).click();
    await status_line(page).getByText('Database is unavailable. Restart Keyfold.', { exact: true }).waitFor();
    // The screen stays: a refused reload after a restore is the status line's, not the shell's error.
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('switches the outcome line with the language', async () => {
    const fake = new FakeBridge().answer('load_data', ok(before)).answer('backup_export', ok('/x/Keyfold-backup.zip'));
    const { page } = await open_screen(fake);
    await page.getByRole('button', { name: 'Save ZIP backup' }).click();
    await status_line(page).getByText('Backup saved: /x/Keyfold-backup.zip').waitFor();
    await page.getByLabel('Language').selectOption('hr');
    await status_line(page).getByText('Kopija spremljena: /x/Keyfold-backup.zip').waitFor();
    expect(await page.locator('.backup-panel h2').allTextContents()).toEqual([
      'Sigurnosna kopija svih podataka',
      'Automatska sigurnosna kopija',
      'Vrati podatke iz mape',
    ]);
  });
});

describe('the automatic backup on the screen', () => {
  const SUCCESS = Date.parse('2026-07-05T07:30:00Z');

  it('shows the folder, the last backup and the failure, and hides the run buttons without a folder', async () => {
    const long = '/home/owner/' + 'Google Drive folder with a very long name/'.repeat(6) + 'Keyfold';
    const settings = JSON.stringify({ folder: long, lastSuccess: SUCCESS, lastPath: '/never/shown.zip', error: '<b>Disk full</b>' });
    const fake = new FakeBridge().answer('load_data', ok(before));
    const { page, faults } = await open_screen(fake, { autoBackup: settings });
    expect(await page.locator('.backup-folder').textContent()).toBe(`Folder: ${long}`);
    // The time is in the webview's own format: only its prefix and year are pinned.
    expect(await page.locator('.backup-last-success').textContent()).toMatch(/^Last saved backup: .*2026/);
    expect(await page.getByRole('alert').textContent()).toBe('Automatic backup failed: <b>Disk full</b>');
    expect(await page.locator('.backup-panel b').count()).toBe(0);
    expect(await page.getByText('/never/shown.zip').count()).toBe(0);
    // The long path wraps inside the 900 px panel.
    const panel = (await page.locator('.backup-panel').boundingBox())!;
    expect(panel.width).toBeLessThanOrEqual(900);
    expect((await page.locator('.backup-folder').boundingBox())!.width).toBeLessThanOrEqual(panel.width);
    expect(await page.locator('.backup-actions button').allTextContents()).toEqual(['Choose folder', 'Back up now', 'Turn off']);
    // Within a day of the last success and no attempt yet: nothing ran.
    expect(fake.count('backup_auto_save')).toBe(0);

    await page.getByRole('button', { name: 'Turn off' }).click();
    expect(await page.locator('.backup-actions button').allTextContents()).toEqual(['Choose folder']);
    for (const line of ['.backup-folder', '.backup-last-success', '.backup-error']) expect(await page.locator(line).count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('keyfold.autoBackup'))).toBe('{"folder":"","lastSuccess":0,"lastPath":"","error":""}');
    expect(faults).toEqual([]);
  });

  it('chooses a folder and backs up at once; a cancelled picker changes nothing', async () => {
    const fake = new FakeBridge()
      .answer('load_data', ok(before))
      .answer('backup_select_auto_folder', ok(null))
      .answer('backup_auto_save', ({ folder }) => ok(`${String(folder)}/Keyfold-auto-1.zip`));
    const { page } = await open_screen(fake, { language: 'hr' });
    await page.getByRole('button', { name: 'Odaberi mapu', exact: true }).click();
    await expect.poll(() => fake.count('backup_select_auto_folder')).toBe(1);
    expect(await page.locator('.backup-actions button').allTextContents()).toEqual(['Odaberi mapu']);
    expect(await page.evaluate(() => localStorage.getItem('keyfold.autoBackup'))).toBeNull();

    fake.answer('backup_select_auto_folder', ok('/sync/Keyfold'));
    await page.getByRole('button', { name: 'Odaberi mapu', exact: true }).click();
    await page.locator('.backup-last-success').waitFor();
    expect(fake.calls.filter((c) => c.cmd === 'backup_auto_save').map((c) => c.args)).toEqual([{ folder: '/sync/Keyfold' }]);
    expect(await page.locator('.backup-folder').textContent()).toBe('Mapa: /sync/Keyfold');
    expect(await page.locator('.backup-last-success').textContent()).toMatch(/^Zadnja spremljena kopija: /);
    expect(await page.locator('.backup-actions button').allTextContents()).toEqual(['Odaberi mapu', 'Spremi sada', 'Isključi']);
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('keyfold.autoBackup')))!);
    expect(stored).toEqual({ folder: '/sync/Keyfold', lastSuccess: Date.parse('2026-07-05T10:00:00+02:00'), lastPath: '/sync/Keyfold/Keyfold-auto-1.zip', error: '' });
  });

  it('keeps the two halves of the screen busy independently', async () => {
    const exported = deferred<Envelope>();
    const automatic = deferred<Envelope>();
    const fake = new FakeBridge()
      .answer('load_data', ok(before))
      .answer('backup_export', () => exported.promise)
      .answer('backup_auto_save', () => automatic.promise);
    const { page } = await open_screen(fake, { autoBackup: JSON.stringify({ folder: '/sync', lastSuccess: SUCCESS }) });
    const button = (name: string) => page.getByRole('button', { name, exact: true });
    const enabled = async () =>
      Object.fromEntries(
        await Promise.all(
          ['Save ZIP backup', 'Select restore folder', 'Choose folder', 'Back up now', 'Turn off'].map(async (n) => [n, await button(n).isEnabled()]),
        ),
      );

    await button('Save ZIP backup').click();
    await page.getByText('Working…').waitFor();
    expect(await page.locator('.backup-panel').getAttribute('aria-busy')).toBe('true');
    expect(await enabled()).toEqual({ 'Save ZIP backup': false, 'Select restore folder': false, 'Choose folder': true, 'Back up now': true, 'Turn off': true });

    await button('Back up now').click();
    await page.getByText('Saving backup…').waitFor();
    expect(await enabled()).toEqual({ 'Save ZIP backup': false, 'Select restore folder': false, 'Choose folder': false, 'Back up now': false, 'Turn off': false });

    exported.resolve(ok('/x/Keyfold-backup.zip'));
    await status_line(page).getByText('Backup saved: /x/Keyfold-backup.zip').waitFor();
    expect(await page.locator('.backup-panel').getAttribute('aria-busy')).toBeNull();
    expect(await enabled()).toEqual({ 'Save ZIP backup': true, 'Select restore folder': true, 'Choose folder': false, 'Back up now': false, 'Turn off': false });

    automatic.resolve(rejected('The automatic backup folder is unavailable.'));
    await page.getByText('Saving backup…').waitFor({ state: 'detached' });
    expect(await page.getByRole('alert').textContent()).toBe('Automatic backup failed: The automatic backup folder is unavailable.');
    expect(await enabled()).toEqual({ 'Save ZIP backup': true, 'Select restore folder': true, 'Choose folder': true, 'Back up now': true, 'Turn off': true });
    expect(fake.count('backup_auto_save')).toBe(1);
  });
});
