// A page that owns one ModalDialog, so that tests can drive `busy` and the owner's answer.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { ModalDialog } from '../../../src/components/ModalDialog';
import '../../../src/styles.css';

interface Controls {
  closes: number;
  setBusy: (busy: boolean) => void;
  setKeep: (keep: boolean) => void;
  setOpen: (open: boolean) => void;
}

const controls = { closes: 0 } as Controls;
(window as unknown as { harness: Controls }).harness = controls;

function Harness() {
  const [open, setOpen] = useState(true);
  const [busy, setBusy] = useState(false);
  const [keep, setKeep] = useState(false);
  controls.setBusy = setBusy;
  controls.setKeep = setKeep;
  controls.setOpen = setOpen;
  if (!open) return <p>closed</p>;
  return (
    <ModalDialog
      title="Harness"
      busy={busy}
      onClose={() => {
        controls.closes += 1;
        if (!keep) setOpen(false);
      }}
    >
      <input aria-label="Field" />
    </ModalDialog>
  );
}

render(<Harness />, document.getElementById('root')!);
