// The once-a-day automatic backup: its settings in local storage and the rule that decides
// when `backup_auto_save` runs. Clock, storage and bridge are passed in so that the rules can
// be run without a page.
import type { Invoke } from '../bridge';
import { error_message } from '../data_api';
import { is_json_object } from '../json_text';

export const AUTO_BACKUP_STORAGE_KEY = 'keyfold.autoBackup';
export const CHECK_INTERVAL_MS = 60_000;
export const BACKUP_EVERY_MS = 86_400_000;
export const RETRY_AFTER_MS = 300_000;

export interface AutoBackupSettings {
  folder: string;
  lastSuccess: number;
  lastPath: string;
  error: string;
  [other: string]: unknown;
}

export function default_settings(): AutoBackupSettings {
  return { folder: '', lastSuccess: 0, lastPath: '', error: '' };
}

type SettingsStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** Stored keys over the defaults, kept as stored; text that is not a JSON object gives the defaults. */
export function read_settings(storage: SettingsStorage | null): AutoBackupSettings {
  let text: string | null;
  try {
    text = storage?.getItem(AUTO_BACKUP_STORAGE_KEY) ?? null;
  } catch {
    text = null;
  }
  let stored: unknown;
  try {
    stored = JSON.parse(text ? text : '{}');
  } catch {
    return default_settings();
  }
  if (!is_json_object(stored)) return default_settings();
  // Stored values stay as they were stored, unchecked: the scheduler and the screen read each
  // one without trusting its type.
  return { ...default_settings(), ...stored } as AutoBackupSettings;
}

export interface SchedulerPorts {
  storage: SettingsStorage | null;
  now: () => number;
  in_desktop_shell: () => boolean;
  invoke: Invoke;
}

export class AutoBackupSchedule {
  settings: AutoBackupSettings;
  busy = false;
  private running = false;
  private last_attempt = 0;
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly ports: SchedulerPorts) {
    this.settings = read_settings(ports.storage);
  }

  /** One unforced run now, then one every minute until stop. */
  start(): void {
    if (this.timer !== null) return;
    void this.run();
    this.timer = setInterval(() => void this.run(), CHECK_INTERVAL_MS);
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  async run(force = false): Promise<void> {
    const taken = this.settings;
    if (!this.ports.in_desktop_shell() || !taken.folder || this.running) return;
    const started = this.ports.now();
    if (!force && (started - taken.lastSuccess < BACKUP_EVERY_MS || started - this.last_attempt < RETRY_AFTER_MS)) return;

    this.running = true;
    this.last_attempt = started;
    this.busy = true;
    this.notify();
    try {
      const path = await this.ports.invoke('backup_auto_save', { folder: taken.folder });
      // A folder changed or turned off meanwhile drops this run's outcome.
      if (this.settings.folder === taken.folder) {
        this.store({ ...this.settings, lastSuccess: this.ports.now(), lastPath: path, error: '' });
      }
    } catch (failure) {
      if (this.settings.folder === taken.folder) this.store({ ...this.settings, error: error_message(failure) });
    } finally {
      this.running = false;
      this.busy = false;
      this.notify();
    }
  }

  async choose(): Promise<void> {
    let folder: string | null;
    try {
      folder = await this.ports.invoke('backup_select_auto_folder');
    } catch (failure) {
      this.store({ ...this.settings, error: error_message(failure) });
      return;
    }
    if (folder === null || folder === undefined) return;
    this.store({ ...default_settings(), folder });
    void this.run(true);
  }

  disable(): void {
    this.store(default_settings());
  }

  private store(settings: AutoBackupSettings): void {
    this.settings = settings;
    try {
      this.ports.storage?.setItem(AUTO_BACKUP_STORAGE_KEY, JSON.stringify(settings));
    } catch {
      // Refused storage keeps the settings for this page only.
    }
    this.notify();
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
