// One run of the guest-documents panel: read and check the settings, build the snapshot, have
// the core prepare the issued document, render and store it, then save or e-mail the bytes.
import { local_today } from '../arithmetic/dates';
import type { Invoke } from '../bridge';
import type { ByteArray } from '../commands';
import { is_json_object, is_whole_number, parse_json_text } from '../json_text';
import type { Booking } from '../records';
import { DRAFT_NUMBER, type DocumentKind, type RenderInput } from './render_document';
import { read_snapshot, read_template_text, snapshot_text, text_of, type DocumentSnapshot } from './template';

export const MISSING_OWNER = 'Complete owner name and property address in Document settings first.';
export const MISSING_DUE_DATE = 'Enter the deposit due date below before creating a voucher. / Unesite rok uplate predujma.';
export const PREVIEW_DONE = 'Preview uses current settings; issued documents are unchanged. / Pregled koristi trenutačne postavke.';
export const EMAIL_DONE =
  'Email file opened. Some clients open it as a message: use Edit as new, or save the PDF and attach manually. Nothing has been sent.';
export const PDF_SAVED = 'PDF saved.';
export const SAVE_CANCELLED = 'Save cancelled.';

// What the core's texts are called when they cannot be read.
const PREPARED_TEXT = 'The prepared document';
const STORED_SNAPSHOT_TEXT = 'The stored document snapshot';

/** The core and the renderer, handed in so that the flow runs against fakes as well. */
export interface IssuePorts {
  invoke: Invoke;
  render: (input: Omit<RenderInput, 'font'>) => Promise<ByteArray>;
  today?: () => string;
}

export interface IssueRequest {
  booking: Booking;
  apartment: string;
  guestAddress: string;
  advanceDueDate: string;
  kind: DocumentKind;
  email: boolean;
  preview?: boolean;
}

interface PreparedDocument {
  bytes: ByteArray | null;
  id: number;
  snapshot: string;
}

const is_byte_array = (value: unknown): value is ByteArray =>
  Array.isArray(value) && value.every((byte) => is_whole_number(byte) && byte >= 0 && byte <= 255);

/** The reply of document_prepare, checked member by member. */
function read_prepared_document(reply: unknown): PreparedDocument {
  const prepared = parse_json_text(reply, PREPARED_TEXT);
  const refuse = (reason: string) => new Error(`${PREPARED_TEXT} cannot be read: ${reason}`);
  if (!is_json_object(prepared)) throw refuse('it is not a JSON object.');
  const { bytes, id, snapshot } = prepared;
  if (!is_whole_number(id)) throw refuse('its id is not an integer.');
  if (typeof snapshot !== 'string') throw refuse('its snapshot is not text.');
  if (bytes !== null && !is_byte_array(bytes)) throw refuse('its bytes are neither null nor a list of byte values.');
  return { bytes, id, snapshot };
}

/**
 * The snapshot stored with an issued document. An invoice still to be drawn is drawn from it,
 * so it must then hold the reservation; a voucher takes only its issue date.
 */
function read_stored_snapshot(text: string, drawn_from: boolean): DocumentSnapshot {
  const stored = parse_json_text(text, STORED_SNAPSHOT_TEXT);
  if (drawn_from && !(is_json_object(stored) && is_json_object(stored.booking))) {
    throw new Error(`${STORED_SNAPSHOT_TEXT} cannot be read: it holds no reservation.`);
  }
  return read_snapshot(stored);
}

function render_snapshot(ports: IssuePorts, snapshot: DocumentSnapshot, kind: DocumentKind, number: string): Promise<ByteArray> {
  const { booking, apartment, template, issueDate, details } = snapshot;
  return ports.render({ booking, apartment, template, kind, number, issueDate, details });
}

/** Runs the flow to its end and gives the status line's message; any failure is thrown. */
export async function issue_document(ports: IssuePorts, request: IssueRequest): Promise<string> {
  const { booking, kind } = request;
  const template = read_template_text(await ports.invoke('template_load'));
  if (text_of(template['Owner name']) === '' || text_of(template['Property address']) === '') throw new Error(MISSING_OWNER);
  if (kind === 'voucher' && booking.depositCents > 0 && request.advanceDueDate === '') throw new Error(MISSING_DUE_DATE);

  const fresh: DocumentSnapshot = {
    booking,
    apartment: request.apartment,
    template,
    issueDate: (ports.today ?? local_today)(),
    details: { guestAddress: request.guestAddress, advanceDueDate: request.advanceDueDate },
  };

  if (request.preview) {
    const bytes = await render_snapshot(ports, fresh, kind, DRAFT_NUMBER);
    await ports.invoke('export_pdf', { bytes, filename: `${kind}-preview.pdf` });
    return PREVIEW_DONE;
  }

  const prepared = read_prepared_document(
    await ports.invoke('document_prepare', { bookingId: booking.id!, kind, snapshot: snapshot_text(fresh) }),
  );
  const stored = read_stored_snapshot(prepared.snapshot, kind === 'invoice' && prepared.bytes === null);
  // A voucher shows the reservation as it is now under its first issue date; an invoice
  // is the snapshot stored first, for good.
  const snapshot = kind === 'voucher' ? { ...fresh, issueDate: stored.issueDate !== '' ? stored.issueDate : fresh.issueDate } : stored;
  const number = `${prepared.id}/${snapshot.issueDate.slice(0, 4)}`;

  let pdf: ByteArray;
  if (kind === 'voucher') {
    const bytes = await render_snapshot(ports, snapshot, kind, number);
    pdf = await ports.invoke('voucher_complete', { id: prepared.id, snapshot: snapshot_text(snapshot), bytes });
  } else if (prepared.bytes !== null) {
    pdf = prepared.bytes;
  } else {
    const bytes = await render_snapshot(ports, snapshot, kind, number);
    pdf = await ports.invoke('document_complete', { id: prepared.id, bytes });
  }

  const filename = `${kind}-${booking.id}.pdf`;
  if (request.email) {
    await ports.invoke('email_pdf', { bytes: pdf, filename, email: booking.email });
    return EMAIL_DONE;
  }
  return (await ports.invoke('export_pdf', { bytes: pdf, filename })) === true ? PDF_SAVED : SAVE_CANCELLED;
}
