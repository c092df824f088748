import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { X } from 'lucide-preact';
import { translate } from '../i18n/language';

interface Props {
  title: string;
  children?: ComponentChildren;
  onClose: () => void;
  busy?: boolean;
}

/**
 * The frame of every dialog, in the native modal <dialog>. It never closes itself: it stays
 * open until its owner removes it. Escape only asks the owner (through onClose), and not at
 * all while busy.
 */
export function ModalDialog({ title, children, onClose, busy = false }: Props) {
  const element = useRef<HTMLDialogElement>(null);
  // The handlers are attached once; they read the latest props from here.
  const latest = useRef({ onClose, busy });
  latest.current = { onClose, busy };

  useEffect(() => {
    const dialog = element.current!;
    let mounted = true;
    let cancel_seen = false;

    const on_cancel = (event: Event) => {
      event.preventDefault();
      cancel_seen = true;
      if (!latest.current.busy) latest.current.onClose();
    };
    // Chromium closes a dialog on a repeated Escape even when its cancel event is stopped.
    // Reopen it at once: only the owner closes it, by removing it.
    const on_close = () => {
      if (!mounted) return;
      const asked = cancel_seen;
      cancel_seen = false;
      if (dialog.isConnected && !dialog.open) dialog.showModal();
      if (!asked && !latest.current.busy) latest.current.onClose();
    };
    const on_keydown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') cancel_seen = false;
    };

    dialog.addEventListener('cancel', on_cancel);
    dialog.addEventListener('close', on_close);
    dialog.addEventListener('keydown', on_keydown, true);
    if (!dialog.open) dialog.showModal();
    return () => {
      mounted = false;
      dialog.removeEventListener('cancel', on_cancel);
      dialog.removeEventListener('close', on_close);
      dialog.removeEventListener('keydown', on_keydown, true);
      if (dialog.open) dialog.close();
    };
  }, []);

  return (
    <dialog ref={element} class="modal" aria-labelledby="modal-title">
      <header class="modal-header">
        <div>
          <span class="eyebrow">{translate('KEYFOLD')}</span>
          <h2 id="modal-title">{title}</h2>
        </div>
        <button type="button" class="icon-button" aria-label="Close dialog" disabled={busy} onClick={() => onClose()}>
          <X aria-hidden="true" />
        </button>
      </header>
      {children}
    </dialog>
  );
}
