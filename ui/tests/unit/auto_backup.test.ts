import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  AUTO_BACKUP_STORAGE_KEY,
  AutoBackupSchedule,
  read_settings,
} from '../../src/backup/auto_backup';

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;

function memory_storage(initial: string | null = null) {
  const values = new Map<string, string>();
  if (initial !== null) values.set(AUTO_BACKUP_STORAGE_KEY, initial);
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}

type Answer = { ok: true; value: unknown } | { ok: false; error: string } | Promise<unknown>;

function rig(stored: string | null, options: { desktop?: boolean } = {}) {
  const storage = memory_storage(stored);
  const calls: Array<{ cmd: string; args?: Record<string, unknown> }> = [];
  const answers: Answer[] = [];
  const schedule = new AutoBackupSchedule({
    storage,
    now: () => Date.now(),
    in_desktop_shell: () => options.desktop ?? true,
    invoke: async <T>(cmd: string, args?: Record<string, unknown>) => {
      calls.push({ cmd, args });
      const answer = answers.shift() ?? { ok: true, value: `/backups/Keyfold-auto-${calls.length}.zip` };
      if (answer instanceof Promise) return answer as Promise<T>;
      if (answer.ok) return answer.value as T;
      throw answer.error;
    },
  });
  const stored_settings = () => JSON.parse(storage.values.get(AUTO_BACKUP_STORAGE_KEY) ?? 'null');
  return { storage, calls, answers, schedule, stored_settings };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
  vi.setSystemTime(new Date('2026-07-05T08:00:00Z'));
});

afterEach(() => {
  vi.useRealTimers();
});

describe('reading the settings', () => {
  it.each([
    [null, { folder: '', lastSuccess: 0, lastPath: '', error: '' }],
    ['', { folder: '', lastSuccess: 0, lastPath: '', error: '' }],
    ['not json', { folder: '', lastSuccess: 0, lastPath: '', error: '' }],
    ['[1,2]', { folder: '', lastSuccess: 0, lastPath: '', error: '' }],
    ['null', { folder: '', lastSuccess: 0, lastPath: '', error: '' }],
    ['{"folder":"/sync"}', { folder: '/sync', lastSuccess: 0, lastPath: '', error: '' }],
    ['{"extra":1,"folder":"/sync","lastSuccess":"soon"}', { folder: '/sync', lastSuccess: 'soon', lastPath: '', error: '', extra: 1 }],
  ])('%j gives %j', (text, settings) => {
    expect(read_settings(memory_storage(text))).toEqual(settings);
  });

  it('writes its keys first, in order, and carries other keys', async () => {
    const { schedule, storage } = rig('{"extra":true,"error":"old","folder":"/sync"}');
    await schedule.run(true);
    expect(storage.values.get(AUTO_BACKUP_STORAGE_KEY)).toBe(
      `{"folder":"/sync","lastSuccess":${Date.now()},"lastPath":"/backups/Keyfold-auto-1.zip","error":"","extra":true}`,
    );
  });

  it('leaves a bad stored text until the first change', async () => {
    const { schedule, storage } = rig('not json');
    schedule.start();
    await vi.advanceTimersByTimeAsync(10 * MINUTE);
    expect(storage.values.get(AUTO_BACKUP_STORAGE_KEY)).toBe('not json');
    schedule.disable();
    expect(storage.values.get(AUTO_BACKUP_STORAGE_KEY)).toBe('{"folder":"","lastSuccess":0,"lastPath":"","error":""}');
    schedule.stop();
  });
});

describe('the stored text after each change', () => {
  const NOW = Date.parse('2026-07-05T08:00:00Z');
  type Step = (schedule: AutoBackupSchedule) => Promise<void> | void;
  const cases: Array<[string, string, Answer[], Step, string]> = [
    [
      'a success',
      '{"folder":"/sync","lastSuccess":1,"lastPath":"/old.zip","error":"Disk full"}',
      [{ ok: true, value: '/sync/Keyfold-auto-9.zip' }],
      (s) => s.run(true),
      `{"folder":"/sync","lastSuccess":${NOW},"lastPath":"/sync/Keyfold-auto-9.zip","error":""}`,
    ],
    [
      'a failure keeps the last success and path',
      '{"folder":"/sync","lastSuccess":1,"lastPath":"/old.zip","error":""}',
      [{ ok: false, error: 'The automatic backup folder is unavailable.' }],
      (s) => s.run(true),
      '{"folder":"/sync","lastSuccess":1,"lastPath":"/old.zip","error":"The automatic backup folder is unavailable."}',
    ],
    [
      'a chosen folder, before its first run answers',
      '{"folder":"/old","lastSuccess":1,"lastPath":"/old.zip","error":"x","extra":[1]}',
      [{ ok: true, value: '/new' }, new Promise(() => undefined)],
      (s) => s.choose(),
      '{"folder":"/new","lastSuccess":0,"lastPath":"","error":""}',
    ],
    [
      'a cancelled folder picker writes nothing',
      '{ "folder" : "/sync" }',
      [{ ok: true, value: null }],
      (s) => s.choose(),
      '{ "folder" : "/sync" }',
    ],
    [
      'a failed folder picker records its text and keeps the rest',
      '{"lastPath":"/old.zip","folder":"/sync"}',
      [{ ok: false, error: 'No folder picker' }],
      (s) => s.choose(),
      '{"folder":"/sync","lastSuccess":0,"lastPath":"/old.zip","error":"No folder picker"}',
    ],
    [
      'turning off',
      '{"folder":"/sync","lastSuccess":1,"lastPath":"/old.zip","error":"x","extra":true}',
      [],
      (s) => s.disable(),
      '{"folder":"","lastSuccess":0,"lastPath":"","error":""}',
    ],
    [
      'a malformed stored text, then a folder',
      '{"folder":',
      [{ ok: true, value: '/sync' }, { ok: true, value: '/sync/Keyfold-auto-1.zip' }],
      (s) => s.choose(),
      `{"folder":"/sync","lastSuccess":${NOW},"lastPath":"/sync/Keyfold-auto-1.zip","error":""}`,
    ],
  ];

  it.each(cases)('%s', async (_name, stored, answers, step, text) => {
    const rigged = rig(stored);
    rigged.answers.push(...answers);
    await step(rigged.schedule);
    await vi.advanceTimersByTimeAsync(0);
    expect(rigged.storage.values.get(AUTO_BACKUP_STORAGE_KEY)).toBe(text);
  });
});

describe('the schedule', () => {
  it('backs up at once when a folder is set and nothing succeeded yet, then a day after the success', async () => {
    const { schedule, calls, stored_settings } = rig('{"folder":"/sync"}');
    schedule.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual([{ cmd: 'backup_auto_save', args: { folder: '/sync' } }]);
    const success = stored_settings().lastSuccess;
    expect(success).toBe(Date.now());
    await vi.advanceTimersByTimeAsync(24 * HOUR - MINUTE);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(MINUTE);
    expect(calls).toHaveLength(2);
    schedule.stop();
  });

  it('runs nothing without a folder or outside the desktop shell', async () => {
    for (const [stored, desktop] of [['{}', true], ['{"folder":"/sync"}', false]] as const) {
      const { schedule, calls } = rig(stored, { desktop });
      schedule.start();
      await vi.advanceTimersByTimeAsync(30 * HOUR);
      await schedule.run(true);
      expect(calls).toEqual([]);
      schedule.stop();
    }
  });

  it('retries a failure every five to six minutes, each failure replacing the last', async () => {
    const { schedule, calls, answers, stored_settings } = rig('{"folder":"/sync"}');
    answers.push({ ok: false, error: 'The automatic backup folder is unavailable.' }, { ok: false, error: 'Disk full' });
    schedule.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(stored_settings()).toEqual({ folder: '/sync', lastSuccess: 0, lastPath: '', error: 'The automatic backup folder is unavailable.' });
    await vi.advanceTimersByTimeAsync(4 * MINUTE);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(MINUTE);
    expect(calls).toHaveLength(2);
    expect(stored_settings().error).toBe('Disk full');
    await vi.advanceTimersByTimeAsync(5 * MINUTE);
    expect(calls).toHaveLength(3);
    expect(stored_settings().error).toBe('');
    schedule.stop();
  });

  it('treats a success in the future as recent, while a forced run still works', async () => {
    const future = Date.now() + 2 * HOUR;
    const { schedule, calls } = rig(JSON.stringify({ folder: '/sync', lastSuccess: future }));
    schedule.start();
    await vi.advanceTimersByTimeAsync(25 * HOUR);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(HOUR + MINUTE);
    expect(calls).toHaveLength(1);
    schedule.stop();
    const forced = rig(JSON.stringify({ folder: '/sync', lastSuccess: future }));
    await forced.schedule.run(true);
    expect(forced.calls).toHaveLength(1);
  });

  it('a forced run within five minutes of a failure runs at once and delays the timer', async () => {
    const { schedule, calls, answers } = rig('{"folder":"/sync"}');
    answers.push({ ok: false, error: 'boom' }, { ok: false, error: 'boom again' });
    schedule.start();
    await vi.advanceTimersByTimeAsync(2 * MINUTE);
    await schedule.run(true);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(4 * MINUTE);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(MINUTE);
    expect(calls).toHaveLength(3);
    schedule.stop();
  });

  it('skips a run while another is in progress and drops an outcome whose folder changed', async () => {
    const { schedule, calls, answers, stored_settings } = rig('{"folder":"/old"}');
    let finish!: (path: string) => void;
    answers.push(new Promise((resolve) => (finish = resolve)));
    answers.push({ ok: true, value: '/new' });
    schedule.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(schedule.busy).toBe(true);
    await schedule.run(true);
    expect(calls).toHaveLength(1);
    // The folder picker answers while the run for the old folder is still going.
    answers.unshift({ ok: true, value: '/new' });
    await schedule.choose();
    expect(calls.map((c) => c.cmd)).toEqual(['backup_auto_save', 'backup_select_auto_folder']);
    finish('/old/Keyfold-auto-1.zip');
    await vi.advanceTimersByTimeAsync(0);
    expect(schedule.busy).toBe(false);
    expect(stored_settings()).toEqual({ folder: '/new', lastSuccess: 0, lastPath: '', error: '' });
    // The new folder's first backup waits five minutes from the earlier run's start.
    await vi.advanceTimersByTimeAsync(4 * MINUTE);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(MINUTE);
    expect(calls[2]).toEqual({ cmd: 'backup_auto_save', args: { folder: '/new' } });
    schedule.stop();
  });

  it('choosing a folder resets the record and backs up at once; cancel and failure behave', async () => {
    const before = { folder: '/sync', lastSuccess: Date.now(), lastPath: '/x', error: 'e', extra: 1 };
    const { schedule, calls, answers, stored_settings } = rig(JSON.stringify(before));
    answers.push({ ok: true, value: null });
    await schedule.choose();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(1);
    expect(stored_settings()).toEqual(before);
    answers.push({ ok: false, error: 'Picker failed' });
    await schedule.choose();
    expect(stored_settings()).toMatchObject({ folder: '/sync', error: 'Picker failed', lastPath: '/x', extra: 1 });
    answers.push({ ok: true, value: '/sync' });
    await schedule.choose();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.map((c) => c.cmd)).toEqual(['backup_select_auto_folder', 'backup_select_auto_folder', 'backup_select_auto_folder', 'backup_auto_save']);
    expect(stored_settings()).toEqual({ folder: '/sync', lastSuccess: Date.now(), lastPath: '/backups/Keyfold-auto-4.zip', error: '' });
  });

  it('turning off while a run is pending drops its outcome', async () => {
    const { schedule, answers, storage } = rig('{"folder":"/sync"}');
    let fail!: (reason: string) => void;
    answers.push(new Promise((_, reject) => (fail = reject)));
    const pending = schedule.run();
    expect(schedule.busy).toBe(true);
    schedule.disable();
    fail('Disk full');
    await pending;
    expect(schedule.busy).toBe(false);
    expect(storage.values.get(AUTO_BACKUP_STORAGE_KEY)).toBe('{"folder":"","lastSuccess":0,"lastPath":"","error":""}');
  });

  it('turning off stores the defaults and stops the runs', async () => {
    const { schedule, calls, stored_settings } = rig('{"folder":"/sync","error":"x"}');
    schedule.disable();
    expect(stored_settings()).toEqual({ folder: '', lastSuccess: 0, lastPath: '', error: '' });
    schedule.start();
    await vi.advanceTimersByTimeAsync(48 * HOUR);
    expect(calls).toEqual([]);
    schedule.stop();
  });
});
