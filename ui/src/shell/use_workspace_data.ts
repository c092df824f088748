// The shell's loaded records and error text, and the load step every reload goes through.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { data_api, error_message } from '../data_api';
import type { LoadedData } from '../records';
import { keep_unchanged } from './keep_unchanged';

export const SAVED_BUT_NOT_REFRESHED = 'Saved, but could not refresh the screen. ';

export interface WorkspaceData {
  data: LoadedData | null;
  error: string;
  set_error: (text: string) => void;
  /** The load step: the reply replaces the data; a failure leaves it and goes to the caller. */
  load: () => Promise<void>;
  /** The load step for the mount, "Try again" and focus: a failure becomes the error text. */
  load_or_show_error: () => void;
}

export function useWorkspaceData(): WorkspaceData {
  const [data, set_data] = useState<LoadedData | null>(null);
  const [error, set_error] = useState('');

  const load = useCallback(async () => {
    const loaded = await data_api.load();
    set_data((previous) => keep_unchanged(previous, loaded));
    set_error('');
  }, []);

  const load_or_show_error = useCallback(() => {
    load().catch((failure) => set_error(error_message(failure)));
  }, [load]);

  useEffect(load_or_show_error, [load_or_show_error]);

  return { data, error, set_error, load, load_or_show_error };
}

/**
 * Loads on every window focus while `idle` says so. The listener reads `idle` as last drawn,
 * so a focus that arrives before the effects of a redraw have run still sees the new state.
 */
export function useFocusReload(idle: boolean, reload: () => void): void {
  const latest = useRef({ idle, reload });
  latest.current = { idle, reload };
  useEffect(() => {
    const on_focus = () => {
      if (latest.current.idle) latest.current.reload();
    };
    window.addEventListener('focus', on_focus);
    return () => window.removeEventListener('focus', on_focus);
  }, []);
}
