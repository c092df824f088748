import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { X } from 'lucide-preact';
import { translate } from '../i18n/language';

interface Props {
  title: string;
  children?: ComponentChildren;
  /** Kept in view below the body, which alone scrolls. */
  footer?: ComponentChildren;
  onClose: () => void;
  busy?: boolean;
}

/**
 * The frame of every dialog, in the native modal <dialog>: the header and the footer stay in
 * view, the body between them is the dialog's one scrolling area. It never closes itself: it
 * stays open until its owner removes it. Escape only asks the owner (through onClose), and not
 * at all while busy.
 */
export function ModalDialog({ title, children, footer, onClose, busy = false }: Props) {
  const element = useRef<HTMLDialogElement>(null);
  // The handlers are attached once; they read the latest props from here.
  const latest = useRef({ onClose, busy });
  latest.current = { onClose, busy };

  // Opened as it is put in, so that it shows in the first frame drawn after the click.
  useLayoutEffect(() => {
    const dialog = element.current!;
    let mounted = true;
    let escape_taken = false;

    const ask_owner = () => {
      if (!latest.current.busy) latest.current.onClose();
    };
    // Escape is taken at the key itself: Chromium turns a repeated, stopped cancel request into
    // a close that no handler can stop, so the request must never start. The key is caught on
    // the document, since focus may have left the dialog (a button disabled while busy).
    const on_keydown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.isComposing) return;
      event.preventDefault();
      escape_taken = true;
      setTimeout(() => (escape_taken = false), 0);
      ask_owner();
    };
    // Any other close request (or an engine that still sends one) is stopped the same way.
    const on_cancel = (event: Event) => {
      event.preventDefault();
      if (!escape_taken) ask_owner();
    };
    // Should the engine close it all the same, it is shown again: only the owner closes it.
    const on_close = () => {
      if (mounted && dialog.isConnected && !dialog.open) dialog.showModal();
    };

    document.addEventListener('keydown', on_keydown, true);
    dialog.addEventListener('cancel', on_cancel);
    dialog.addEventListener('close', on_close);
    if (!dialog.open) dialog.showModal();
    return () => {
      mounted = false;
      document.removeEventListener('keydown', on_keydown, true);
      dialog.removeEventListener('cancel', on_cancel);
      dialog.removeEventListener('close', on_close);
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
      <div class="modal-body">{children}</div>
      {footer}
    </dialog>
  );
}
