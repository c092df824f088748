// The real shell with stand-in editing dialogs, so that tests can open the slot and run the
// after-save step: each stand-in shows the record it was given and saves on request.
import { render } from 'preact';
import { ModalDialog } from '../../../src/components/ModalDialog';
import { start_language } from '../../../src/i18n/language';
import { AppShell, EDIT_DIALOGS, type EditDialogProps } from '../../../src/shell/AppShell';
import '../../../src/styles.css';

function stand_in(toast: string) {
  return function StandIn({ value, onClose, onSaved }: EditDialogProps<unknown>) {
    return (
      <ModalDialog title="Stand-in" onClose={onClose}>
        <pre class="record">{JSON.stringify(value)}</pre>
        <button type="button" onClick={() => void onSaved(toast)}>
          Save
        </button>
      </ModalDialog>
    );
  };
}

EDIT_DIALOGS.booking = stand_in('Reservation saved');
EDIT_DIALOGS.apartment = stand_in('Apartment saved');

start_language();
render(<AppShell />, document.getElementById('root')!);
