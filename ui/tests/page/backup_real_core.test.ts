// The Backup & Restore screen end to end: the page's calls go to keyfold-bridge (the desktop's
// own dispatcher over a temporary data folder) and its dialogs are answered by script.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { RealCore, bridge_executable, install_bridge, new_context, serve_pages, watch_page_faults, type BridgeCall } from './support';
import type { Booking } from '../../src/records';

const executable = bridge_executable();
const served = serve_pages();

function stay(apartmentId: number, guest: string, arrival: string, departure: string): Booking {
  return {
    id: null, apartmentId, guest, email: '', phone: '', country: '', source: 'Direct', arrival, departure, adults: 2,
    children: 0, totalCents: 50000, depositCents: 15000, depositPaid: false, balancePaid: false, currency: 'EUR', notes: '',
    cancelled: false,
  };
}

const archives = (folder: string) => readdirSync(folder).filter((name) => /^Keyfold-auto-\d+\.zip$/.test(name)).sort();

describe.skipIf(!executable)('backups through keyfold-bridge', () => {
  let core: RealCore;
  let page: Page;
  let faults: string[];
  // Every reply of the core as the bridge wrote it, with the dialogs each command showed.
  const replies: Array<{ call: BridgeCall; reply: Record<string, unknown> }> = [];

  beforeAll(async () => {
    core = new RealCore(executable!);
    const sea = await core.call<number>('save_apartment', {
      apartment: { id: null, name: 'Sea View', adults: 4, children: 2, color: 'blue', archived: false },
    });
    await core.call('save_booking', { booking: stay(sea, 'Kept Guest', '2026-07-02', '2026-07-06') });
    const context = await new_context(served.browser);
    await install_bridge(context, async (call) => {
      const reply = await core.request({ cmd: call.cmd, args: call.args });
      replies.push({ call, reply });
      return reply.ok === true ? { ok: true, value: reply.value } : { ok: false, error: String(reply.error) };
    });
    page = await context.newPage();
    faults = watch_page_faults(page);
    await page.clock.setFixedTime(new Date('2026-07-05T10:00:00+02:00'));
    await page.goto(served.site.url);
    await page.getByText('Kept Guest').first().waitFor();
    await page.getByRole('button', { name: 'Backup & Restore' }).click();
  });

  afterAll(async () => {
    await page?.context().close();
    await core?.close();
  });

  const dialogs = async (...answers: unknown[]) => expect(await core.request({ dialogs: answers })).toEqual({ ok: true });
  const shown = (cmd: string) => replies.filter((r) => r.call.cmd === cmd).at(-1)!.reply.shown;

  it('chooses a folder, backs up at once and again on request, and restores an extracted archive', async () => {
    const folder = join(core.home, 'Synced Backups');
    mkdirSync(folder);

    // Choose folder: the picker answers the folder, and the first archive is written at once.
    await dialogs(folder);
    await page.getByRole('button', { name: 'Choose folder', exact: true }).click();
    await page.locator('.backup-last-success').waitFor();
    expect(await page.locator('.backup-folder').textContent()).toBe(`Folder: ${folder}`);
    expect(shown('backup_select_auto_folder')).toEqual([{ kind: 'folder', title: '', proposedName: '', filters: [], message: '' }]);
    const [first] = archives(folder);
    expect(archives(folder)).toEqual([first]);
    const first_path = join(folder, first);
    const first_bytes = readFileSync(first_path);
    const first_stat = statSync(first_path);
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('keyfold.autoBackup')))!);
    expect(stored).toMatchObject({ folder, lastPath: first_path, error: '' });

    // Back up now: a second archive beside the first, which stays as it was.
    await page.getByRole('button', { name: 'Back up now' }).click();
    await expect.poll(() => archives(folder).length).toBe(2);
    await page.getByText('Saving backup…').waitFor({ state: 'detached' });
    const second = archives(folder).find((name) => name !== first)!;
    expect(readFileSync(first_path).equals(first_bytes)).toBe(true);
    expect(statSync(first_path).mtimeMs).toBe(first_stat.mtimeMs);
    // Unchanged data gives the same bytes.
    expect(readFileSync(join(folder, second)).equals(first_bytes)).toBe(true);
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('keyfold.autoBackup')))!).lastPath).toBe(join(folder, second));

    // A stay added after the backup goes away with the restore of the extracted first archive.
    const sea = (await core.call<{ apartments: Array<{ id: number }> }>('load_data')).apartments[0].id;
    await core.call('save_booking', { booking: stay(sea, 'Later Guest', '2026-07-10', '2026-07-12') });
    const extracted = join(core.home, 'extracted');
    mkdirSync(extracted);
    execFileSync('unzip', ['-q', first_path, '-d', extracted]);

    await dialogs(extracted, true);
    await page.getByRole('button', { name: 'Select restore folder' }).click();
    const status = page.locator('.backup-status');
    await status.waitFor();
    const text = (await status.textContent())!;
    const prefix = 'Data restored. Safety backup of previous data: ';
    expect(text.startsWith(prefix)).toBe(true);
    const safety = text.slice(prefix.length);
    expect(safety).toMatch(/\/before-restore-\d+\.zip$/);
    expect(dirname(safety)).toBe(join(core.home, 'data', 'app.keyfold.Keyfold'));
    expect(statSync(safety).isFile()).toBe(true);
    expect(shown('backup_restore')).toEqual([
      { kind: 'folder', title: '', proposedName: '', filters: [], message: '' },
      {
        kind: 'message',
        title: 'Keyfold',
        proposedName: '',
        filters: [],
        message: 'Replace ALL current data with this backup? A safety ZIP will be saved first. / Zamijeniti SVE podatke ovom kopijom? Najprije će se spremiti sigurnosni ZIP.',
      },
    ]);
    // The restore reloaded the data before reporting.
    const names = replies.map((r) => r.call.cmd);
    expect(names.slice(names.lastIndexOf('backup_restore'))).toEqual(['backup_restore', 'load_data']);
    await page.getByRole('button', { name: 'Calendar' }).click();
    await page.getByText('Kept Guest').first().waitFor();
    expect(await page.getByText('Later Guest').count()).toBe(0);
    // The safety archive holds the data as it was before: the later stay included.
    const safety_folder = join(core.home, 'safety');
    mkdirSync(safety_folder);
    execFileSync('unzip', ['-q', safety, '-d', safety_folder]);
    expect(readFileSync(join(safety_folder, 'bookings.csv'), 'utf8')).toContain('Later Guest');
    expect(faults).toEqual([]);
  });
});
