// The Backup & Restore screen: a ZIP export, a restore from an extracted folder, and the
// automatic backup that the shell's one scheduler keeps.
import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../bridge';
import { error_message } from '../data_api';
import { pick, useLanguage } from '../i18n/language';
import type { AutoBackupHandle } from './use_auto_backup_scheduler';
import { BACKUP_TEXTS, type BackupText } from './backup_texts';

export interface BackupScreenProps {
  /** The shell's reload; fails when the load fails. */
  onRestore: () => Promise<void>;
  autoBackup: AutoBackupHandle;
}

// The outcome line. A path outcome keeps its kind, so that a language switch redraws its words.
type Status = { kind: 'exported' | 'restored'; path: string } | { kind: 'failed'; message: string } | null;

const text = (key: BackupText) => pick(BACKUP_TEXTS[key][0], BACKUP_TEXTS[key][1]);

// Stored settings keep whatever type they were stored with; show them as text.
const as_text = (value: unknown) => (typeof value === 'string' ? value : String(value));

function status_text(status: NonNullable<Status>): string {
  if (status.kind === 'failed') return status.message;
  return text(status.kind === 'exported' ? 'exportResult' : 'restoreResult') + status.path;
}

export function BackupScreen({ onRestore, autoBackup }: BackupScreenProps) {
  useLanguage();
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<Status>(null);
  // An export or restore may end after the user left the screen: its status is then not shown.
  const shown = useRef(true);
  useEffect(
    () => () => {
      shown.current = false;
    },
    [],
  );

  const save_or_restore = async (kind: 'exported' | 'restored') => {
    setBusy(true);
    setStatus(null);
    let next: Status = null;
    try {
      const path = await (kind === 'exported' ? invoke('backup_export') : invoke('backup_restore'));
      if (path !== null && path !== undefined) {
        if (kind === 'restored') await onRestore();
        next = { kind, path };
      }
    } catch (failure) {
      next = { kind: 'failed', message: error_message(failure) };
    }
    if (shown.current) {
      setStatus(next);
      setBusy(false);
    }
  };

  const { settings } = autoBackup;
  const folder = as_text(settings.folder ?? '');
  const last_success = settings.lastSuccess as unknown;
  const error = as_text(settings.error ?? '');

  return (
    <section class="panel backup-panel" aria-busy={busy ? 'true' : undefined}>
      <h2>{text('exportHeading')}</h2>
      <p class="subtle">{text('exportNote')}</p>
      <button type="button" class="button primary" disabled={busy} onClick={() => void save_or_restore('exported')}>
        {text('exportButton')}
      </button>

      <h2 class="backup-section">{text('automaticHeading')}</h2>
      <p class="subtle">{text('automaticNote')}</p>
      <p class="subtle">{text('automaticCaveat')}</p>
      {folder !== '' && (
        <p class="backup-folder">
          {text('folderLine')}
          <span class="backup-path">{folder}</span>
        </p>
      )}
      {(last_success as number) > 0 && (
        <p class="backup-last-success">
          {text('lastSuccessLine')}
          {/* The webview's own locale (the user's), not the interface language's. */}
          <span>{new Date(Number(last_success)).toLocaleString()}</span>
        </p>
      )}
      {error !== '' && (
        <p class="backup-error" role="alert">
          {text('failureLine')}
          <span class="backup-path">{error}</span>
        </p>
      )}
      <div class="backup-actions">
        <button type="button" class="button" disabled={autoBackup.busy} onClick={() => void autoBackup.choose()}>
          {text('folderButton')}
        </button>
        {folder !== '' && (
          <>
            {' '}
            <button type="button" class="button" disabled={autoBackup.busy} onClick={() => void autoBackup.run(true)}>
              {text('runButton')}
            </button>{' '}
            <button type="button" class="button" disabled={autoBackup.busy} onClick={() => autoBackup.disable()}>
              {text('offButton')}
            </button>
          </>
        )}
      </div>
      {autoBackup.busy && (
        <p class="subtle backup-auto-progress" role="status">
          {text('automaticProgress')}
        </p>
      )}

      <h2 class="backup-section">{text('restoreHeading')}</h2>
      <p class="subtle">{text('restoreNote')}</p>
      <button type="button" class="button" disabled={busy} onClick={() => void save_or_restore('restored')}>
        {text('restoreButton')}
      </button>

      <p class="subtle backup-privacy">{text('privacyNote')}</p>
      {busy && (
        <p class="subtle backup-progress" role="status">
          {text('working')}
        </p>
      )}
      {status !== null && (
        <p class="backup-status backup-path" role="status">
          {status_text(status)}
        </p>
      )}
    </section>
  );
}
