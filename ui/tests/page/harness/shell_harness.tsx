// The real shell with stand-in editing dialogs, so that tests can open the slot and run the
// after-save step: each stand-in shows the record it was given and saves on request.
import { render } from 'preact';
import { ModalDialog } from '../../../src/components/ModalDialog';
import { start_language } from '../../../src/i18n/language';
import { AppShell } from '../../../src/shell/AppShell';
import type { EditDialogs } from '../../../src/shell/edit_dialogs';
import '../../../src/styles.css';

function StandIn({ value, onClose, onSaved }: { value: unknown; onClose: () => void; onSaved: () => Promise<void> }) {
  return (
    <ModalDialog title="Stand-in" onClose={onClose}>
      <pre class="record">{JSON.stringify(value)}</pre>
      <button type="button" onClick={() => void onSaved()}>
        Save
      </button>
    </ModalDialog>
  );
}

const STAND_INS: EditDialogs = {
  booking: ({ booking, ...rest }) => <StandIn value={booking} {...rest} />,
  apartment: ({ apartment, ...rest }) => <StandIn value={apartment} {...rest} />,
};

start_language();
render(<AppShell dialogs={STAND_INS} />, document.getElementById('root')!);
