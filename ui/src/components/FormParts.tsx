// The blocks every editing form ends with.
import { translate } from '../i18n/language';

/** The form's error box, an alert, drawn only while there is a message. */
export function FormError({ message }: { message: string }) {
  if (message === '') return null;
  return (
    <p class="form-error" role="alert">
      {message}
    </p>
  );
}

interface FooterProps {
  busy: boolean;
  /** The text of the button that asks the owner to close. */
  closeText: string;
  /** The submit button's text while not busy. */
  submitText: string;
  onClose: () => void;
}

/** A dialog's footer: its close button and its submit button, both inert while busy. */
export function DialogFooter({ busy, closeText, submitText, onClose }: FooterProps) {
  return (
    <footer class="modal-footer">
      <button type="button" class="button" disabled={busy} onClick={() => onClose()}>
        {closeText}
      </button>
      <button type="submit" class="button primary" disabled={busy}>
        {busy ? translate('Saving…') : submitText}
      </button>
    </footer>
  );
}
