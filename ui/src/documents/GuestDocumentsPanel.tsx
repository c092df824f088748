// The voucher and invoice buttons at the top of the booking dialog, for a saved reservation.
import { useState } from 'preact/hooks';
import { invoke } from '../bridge';
import { failure_text } from '../data_api';
import { translate } from '../i18n/language';
import type { Booking } from '../records';
import { issue_document, type IssuePorts } from './issue_document';
import { noto_sans_bytes } from './noto_sans';
import { render_document, type DocumentKind } from './render_document';

const PAGE_PORTS: IssuePorts = {
  invoke,
  render: (input) => render_document({ ...input, font: noto_sans_bytes() }),
};

export interface GuestDocumentsPanelProps {
  /** The reservation as the dialog was opened with it, never the edited copy. */
  booking: Booking;
  apartment: string;
  ports?: IssuePorts;
  /** Told when a run starts and when it has ended, so that the dialog waits for its outcome. */
  onBusy?: (busy: boolean) => void;
}

const BUTTONS: [label: string, kind: DocumentKind, email: boolean][] = [
  ['Save voucher PDF', 'voucher', false],
  ['Email voucher', 'voucher', true],
  ['Save invoice PDF', 'invoice', false],
  ['Email invoice', 'invoice', true],
];

export function GuestDocumentsPanel({ booking, apartment, ports = PAGE_PORTS, onBusy }: GuestDocumentsPanelProps) {
  const [status, setStatus] = useState('');
  const [busy, setBusy] = useState(false);
  const [guestAddress, setGuestAddress] = useState(booking.country);
  const [dueDate, setDueDate] = useState('');

  const run = async (kind: DocumentKind, email: boolean, preview = false) => {
    setBusy(true);
    onBusy?.(true);
    setStatus('');
    try {
      setStatus(await issue_document(ports, { booking, apartment, guestAddress, advanceDueDate: dueDate, kind, email, preview }));
    } catch (failure) {
      setStatus(failure_text(failure));
    } finally {
      setBusy(false);
      onBusy?.(false);
    }
  };

  return (
    <div class="form-body guest-documents">
      <h3>Guest documents / Dokumenti gosta</h3>
      <p class="subtle">
        Vouchers are regenerated from the saved reservation and current template. Earlier voucher versions are retained. Issued invoices
        remain unchanged.
      </p>
      <div class="form-row">
        <label>
          Guest address / Adresa gosta
          <input type="text" maxLength={500} value={guestAddress} onInput={(e) => setGuestAddress(e.currentTarget.value)} />
        </label>
        <label>
          Deposit due date / Rok uplate predujma
          <input type="date" value={dueDate} onInput={(e) => setDueDate(e.currentTarget.value)} />
        </label>
      </div>
      <div class="form-row">
        {BUTTONS.map(([label, kind, email]) => (
          <button key={label} type="button" class="button" disabled={busy} onClick={() => void run(kind, email)}>
            {translate(label)}
          </button>
        ))}
      </div>
      <div class="form-row">
        <button type="button" class="button" disabled={busy} onClick={() => void run('voucher', false, true)}>
          Preview current voucher / Pregled potvrde
        </button>
        <button type="button" class="button" disabled={busy} onClick={() => void run('invoice', false, true)}>
          Preview current invoice / Pregled računa
        </button>
      </div>
      <p role="status" class="form-status">
        {status}
      </p>
    </div>
  );
}
