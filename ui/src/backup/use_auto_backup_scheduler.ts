// The shell's hook for the automatic backup: one schedule for the life of the page.
import { useEffect, useReducer, useState } from 'preact/hooks';
import { invoke, is_desktop_shell } from '../bridge';
import { AutoBackupSchedule, type AutoBackupSettings } from './auto_backup';

export interface AutoBackupHandle {
  settings: AutoBackupSettings;
  busy: boolean;
  choose: () => Promise<void>;
  disable: () => void;
  run: (force?: boolean) => Promise<void>;
}

function page_storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function useAutoBackupScheduler(): AutoBackupHandle {
  const [schedule] = useState(
    () => new AutoBackupSchedule({ storage: page_storage(), now: () => Date.now(), in_desktop_shell: is_desktop_shell, invoke }),
  );
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const unsubscribe = schedule.subscribe(() => redraw(0));
    schedule.start();
    return () => {
      unsubscribe();
      schedule.stop();
    };
  }, [schedule]);
  return {
    settings: schedule.settings,
    busy: schedule.busy,
    choose: () => schedule.choose(),
    disable: () => schedule.disable(),
    run: (force?: boolean) => schedule.run(force),
  };
}
