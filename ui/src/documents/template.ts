// The document settings and the frozen input of one issued document, as stored by the core.
import type { Booking } from '../records';

/** One JSON object; keys a reader does not know stay in it and are saved back. */
export type DocumentTemplate = Record<string, unknown>;

export interface DocumentDetails {
  guestAddress?: unknown;
  advanceDueDate?: unknown;
}

export interface DocumentSnapshot {
  booking: Booking;
  apartment: string;
  template: DocumentTemplate;
  issueDate: string;
  details: DocumentDetails;
}

/** The twelve single-line keys, named by their English labels, in the screen's order. */
export const template_fields = [
  'Business name',
  'Property address',
  'Owner name',
  'Owner address',
  'Tax ID / OIB',
  'Phone',
  'Email',
  'Website',
  'Bank name',
  'IBAN',
  'SWIFT',
  'Map link',
] as const;

export const default_payment_terms = {
  english:
    'The advance payment of {{advanceAmount}} must be received by {{advanceDueDate}} to confirm the reservation. The remaining balance of {{remainingBalance}} is payable on arrival.',
  croatian:
    'Predujam u iznosu od {{advanceAmount}} mora biti primljen do {{advanceDueDate}} kako bi se potvrdila rezervacija. Preostali iznos od {{remainingBalance}} plaća se pri dolasku.',
};

function is_object(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** A member read as text: any other JSON type counts as the empty text. */
export function text_of(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/**
 * A copy holding every key of the argument, with the five keys below filled where they are
 * missing or null; any other value, the empty text included, stays. Older keys stay too.
 */
export function normalize_template(template: unknown): DocumentTemplate {
  const result: DocumentTemplate = is_object(template) ? { ...template } : {};
  const missing = (key: string) => result[key] === undefined || result[key] === null;
  if (missing('additionalLanguage')) result.additionalLanguage = result.language === 'hr' ? 'hr' : '';
  if (missing('English note')) result['English note'] = missing('Voucher note') ? '' : result['Voucher note'];
  if (missing('Croatian note')) result['Croatian note'] = '';
  if (missing('English payment terms')) result['English payment terms'] = default_payment_terms.english;
  if (missing('Croatian payment terms')) result['Croatian payment terms'] = default_payment_terms.croatian;
  return result;
}

/** Details of any JSON type: a non-object counts as empty. */
export function read_details(details: unknown): DocumentDetails {
  return is_object(details) ? details : {};
}

/**
 * A stored snapshot, read defensively: the assistant writes its own, with other key orders,
 * an empty `details` or none, and perhaps no `issueDate`; such a document still renders.
 */
export function read_snapshot(value: unknown): DocumentSnapshot {
  const snapshot = is_object(value) ? value : {};
  return {
    booking: (is_object(snapshot.booking) ? snapshot.booking : {}) as unknown as Booking,
    apartment: text_of(snapshot.apartment),
    template: normalize_template(snapshot.template),
    issueDate: text_of(snapshot.issueDate),
    details: read_details(snapshot.details),
  };
}

/** Compact JSON text with the keys in the order the core and the assistant expect. */
export function snapshot_text(snapshot: DocumentSnapshot): string {
  const { booking, apartment, template, issueDate, details } = snapshot;
  return JSON.stringify({
    booking,
    apartment,
    template,
    issueDate,
    details: { guestAddress: details.guestAddress, advanceDueDate: details.advanceDueDate },
  });
}
