// The blocks every editing form ends with.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { translate } from '../i18n/language';

/**
 * The form's error box, an alert, drawn only while there is a message. It stands below the
 * fields, so it is scrolled into view as it appears: a refused save must never look like a
 * press that did nothing.
 */
export function FormError({ message }: { message: string }) {
  const box = useRef<HTMLParagraphElement>(null);
  useLayoutEffect(() => {
    if (message !== '') box.current?.scrollIntoView({ block: 'nearest' });
  }, [message]);
  if (message === '') return null;
  return (
    <p ref={box} class="form-error" role="alert">
      {message}
    </p>
  );
}

interface FooterProps {
  /** The id of the form the submit button sends: the footer stands outside the scrolling body. */
  form: string;
  /** A save runs: both buttons are inert and the submit button says so. */
  busy: boolean;
  /** Another run of the dialog is busy: both buttons are inert, their labels unchanged. */
  held?: boolean;
  /** The text of the button that asks the owner to close. */
  closeText: string;
  /** The submit button's text while not busy. */
  submitText: string;
  onClose: () => void;
}

/**
 * A dialog's footer: its close button and its submit button, both inert while busy. Each keeps
 * its place whatever the labels say, so a click never lands on the other one.
 */
export function DialogFooter({ form, busy, held = false, closeText, submitText, onClose }: FooterProps) {
  return (
    <footer class="modal-footer">
      <button type="button" class="button" disabled={busy || held} onClick={() => onClose()}>
        {closeText}
      </button>
      <button type="submit" form={form} class="button primary" disabled={busy || held}>
        {busy ? translate('Saving…') : submitText}
      </button>
    </footer>
  );
}
