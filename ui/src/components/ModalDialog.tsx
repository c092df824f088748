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

// Room kept around a field brought into view: its focus ring (3 px, 3 px out) and some air.
const FIELD_MARGIN = 12;

/**
 * Scrolls `body` so that `field`, with the label that holds it, lies wholly in its visible part:
 * the engine's own scrolling stops at the field's border, which leaves the label above it, or
 * the focus ring below it, under the header or the footer. A box taller than the body shows
 * its top.
 */
export function reveal_field(body: HTMLElement, field: Element) {
  const label = field.closest('label');
  const box = (label && body.contains(label) ? label : field).getBoundingClientRect();
  const shown = body.getBoundingClientRect();
  const top = shown.top + body.clientTop;
  const above = box.top - FIELD_MARGIN - top;
  const below = box.bottom + FIELD_MARGIN - (top + body.clientHeight);
  if (above < 0) body.scrollTop += above;
  else if (below > 0) body.scrollTop += Math.min(below, above);
}

// The page behind an open dialog stays still: the dimmed backdrop is no scroller of its own, so
// a wheel over it would scroll the page. The scroll bar's room is kept so nothing shifts.
let open_dialogs = 0;

function hold_page() {
  open_dialogs += 1;
  if (open_dialogs > 1) return;
  const root = document.documentElement;
  const scroll_bar = window.innerWidth - root.clientWidth;
  root.classList.add('modal-open');
  if (scroll_bar > 0) root.style.paddingRight = `${scroll_bar}px`;
}

function release_page() {
  open_dialogs -= 1;
  if (open_dialogs > 0) return;
  const root = document.documentElement;
  root.classList.remove('modal-open');
  root.style.paddingRight = '';
}

/**
 * The frame of every dialog, in the native modal <dialog>: the header and the footer stay in
 * view, the body between them is the dialog's one scrolling area, and a field reached by the
 * keyboard or by the form's own check comes into it whole. It never closes itself: it stays
 * open until its owner removes it. Escape only asks the owner (through onClose), and not at all
 * while busy. The page behind it does not scroll meanwhile.
 */
export function ModalDialog({ title, children, footer, onClose, busy = false }: Props) {
  const element = useRef<HTMLDialogElement>(null);
  const body = useRef<HTMLDivElement>(null);
  // The handlers are attached once; they read the latest props from here.
  const latest = useRef({ onClose, busy });
  latest.current = { onClose, busy };

  // Opened as it is put in, so that it shows in the first frame drawn after the click.
  useLayoutEffect(() => {
    const dialog = element.current!;
    const scroller = body.current!;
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

    // A field reached by Tab, Shift+Tab or a call, never one pressed with the pointer: moving it
    // from under the pointer could turn the press into no click. The engine's own scrolling
    // follows, and finds nothing left to do.
    let pointer_down = false;
    const on_pointerdown = () => (pointer_down = true);
    const on_pointerup = () => setTimeout(() => (pointer_down = false), 0);
    const on_focusin = (event: FocusEvent) => {
      if (!pointer_down) reveal_field(scroller, event.target as Element);
    };
    // The form's own check focuses the first field it refuses, or leaves it focused, and scrolls
    // it only as far as its border: it is shown whole once that is done.
    let refused_frame = 0;
    const on_invalid = () => {
      cancelAnimationFrame(refused_frame);
      refused_frame = requestAnimationFrame(() => {
        const field = document.activeElement;
        if (field && scroller.contains(field) && field.matches(':invalid')) reveal_field(scroller, field);
      });
    };

    document.addEventListener('keydown', on_keydown, true);
    scroller.addEventListener('focusin', on_focusin);
    dialog.addEventListener('pointerdown', on_pointerdown, true);
    document.addEventListener('pointerup', on_pointerup, true);
    document.addEventListener('pointercancel', on_pointerup, true);
    dialog.addEventListener('invalid', on_invalid, true);
    dialog.addEventListener('cancel', on_cancel);
    dialog.addEventListener('close', on_close);
    hold_page();
    if (!dialog.open) dialog.showModal();
    return () => {
      mounted = false;
      cancelAnimationFrame(refused_frame);
      release_page();
      document.removeEventListener('keydown', on_keydown, true);
      scroller.removeEventListener('focusin', on_focusin);
      dialog.removeEventListener('pointerdown', on_pointerdown, true);
      document.removeEventListener('pointerup', on_pointerup, true);
      document.removeEventListener('pointercancel', on_pointerup, true);
      dialog.removeEventListener('invalid', on_invalid, true);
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
      <div ref={body} class="modal-body">
        {children}
      </div>
      {footer}
    </dialog>
  );
}
