// The document settings and the frozen input of one issued document, as stored by the core.
import { is_json_object, is_whole_number, parse_json_text } from '../json_text';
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

/** A member read as text: any other JSON type counts as the empty text. */
export function text_of(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** An integer member of a stored record; anything else counts as 0. */
export function count_of(value: unknown): number {
  return is_whole_number(value) ? value : 0;
}

/**
 * A copy holding every key of the argument, with the five keys below filled where they are
 * missing or null; any other value, the empty text included, stays. Older keys stay too.
 */
export function normalize_template(template: unknown): DocumentTemplate {
  const result: DocumentTemplate = is_json_object(template) ? { ...template } : {};
  const missing = (key: string) => result[key] === undefined || result[key] === null;
  if (missing('additionalLanguage')) result.additionalLanguage = result.language === 'hr' ? 'hr' : '';
  if (missing('English note')) result['English note'] = missing('Voucher note') ? '' : result['Voucher note'];
  if (missing('Croatian note')) result['Croatian note'] = '';
  if (missing('English payment terms')) result['English payment terms'] = default_payment_terms.english;
  if (missing('Croatian payment terms')) result['Croatian payment terms'] = default_payment_terms.croatian;
  return result;
}

/** The settings as template_load gives them, as JSON text: read, then normalised. */
export function read_template_text(text: unknown): DocumentTemplate {
  return normalize_template(parse_json_text(text, 'The document settings'));
}

/** Details of any JSON type: a non-object counts as empty. */
export function read_details(details: unknown): DocumentDetails {
  return is_json_object(details) ? details : {};
}

/**
 * A stored reservation, member by member as the documents read it: a member of another type
 * counts as empty, 0, false or no saved quote.
 */
function read_snapshot_booking(value: unknown): Booking {
  const stored = is_json_object(value) ? value : {};
  return {
    id: is_whole_number(stored.id) ? stored.id : null,
    apartmentId: count_of(stored.apartmentId),
    guest: text_of(stored.guest),
    email: text_of(stored.email),
    phone: text_of(stored.phone),
    country: text_of(stored.country),
    source: text_of(stored.source),
    arrival: text_of(stored.arrival),
    departure: text_of(stored.departure),
    adults: count_of(stored.adults),
    children: count_of(stored.children),
    totalCents: count_of(stored.totalCents),
    depositCents: count_of(stored.depositCents),
    depositPaid: stored.depositPaid === true,
    balancePaid: stored.balancePaid === true,
    currency: text_of(stored.currency),
    notes: text_of(stored.notes),
    cancelled: stored.cancelled === true,
    pricingSnapshot: typeof stored.pricingSnapshot === 'string' ? stored.pricingSnapshot : null,
  };
}

/**
 * A stored snapshot, read defensively: the assistant writes its own, with other key orders,
 * an empty `details` or none, and perhaps no `issueDate`; such a document still renders.
 */
export function read_snapshot(value: unknown): DocumentSnapshot {
  const snapshot = is_json_object(value) ? value : {};
  return {
    booking: read_snapshot_booking(snapshot.booking),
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
