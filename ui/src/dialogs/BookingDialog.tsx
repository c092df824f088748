import { useId, useState } from 'preact/hooks';
import { cents_text, parse_amount } from '../arithmetic/money';
import { CountInput } from '../components/CountInput';
import { DialogFooter, FormError } from '../components/FormParts';
import { ModalDialog } from '../components/ModalDialog';
import { data_api } from '../data_api';
import { GuestDocumentsPanel } from '../documents/GuestDocumentsPanel';
import { translate } from '../i18n/language';
import { QuotePanel } from '../pricing/QuotePanel';
import { saved_quote_text, without_advance_policy } from '../pricing/saved_quote';
import type { Apartment, Booking, Quote } from '../records';
import {
  ARRIVAL_MAX,
  ARRIVAL_MIN,
  DEPARTURE_MAX,
  departure_min,
  night_count,
  offered_apartments,
  payment_line,
  with_booking_field,
} from './booking_form';
import { useDialogSave } from './use_dialog_save';

interface Props {
  booking: Booking;
  /** Every loaded apartment, archived ones included, in load order. */
  apartments: Apartment[];
  onClose: () => void;
  onSaved: () => Promise<void>;
}

type TextField = 'guest' | 'email' | 'phone' | 'country' | 'source' | 'notes' | 'arrival' | 'departure';

/** Creates or edits one reservation; the core checks it again and its refusal is shown unchanged. */
export function BookingDialog({ booking, apartments, onClose, onSaved }: Props) {
  const [edited, setEdited] = useState(booking);
  const form = useId();
  // The amounts live as typed; they become cents when drawn and when sent.
  const [totalText, setTotalText] = useState(() => cents_text(booking.totalCents));
  const [depositText, setDepositText] = useState(() => cents_text(booking.depositCents));

  const set = <K extends keyof Booking>(field: K, value: Booking[K]) =>
    setEdited((current) => with_booking_field(current, field, value, apartments));
  const text_input = (field: TextField) => ({
    value: edited[field],
    onInput: (event: { currentTarget: HTMLInputElement | HTMLTextAreaElement }) => set(field, event.currentTarget.value),
  });

  // A total typed by hand makes the amounts manual; a deposit typed by hand gives up the
  // quote's advance policy only. A quote's own amounts are no edits.
  const type_total = (text: string) => {
    setTotalText(text);
    setEdited((current) => ({ ...current, pricingSnapshot: null }));
  };
  const type_deposit = (text: string) => {
    setDepositText(text);
    setEdited((current) => ({ ...current, pricingSnapshot: without_advance_policy(current.pricingSnapshot) }));
  };
  const apply_quote = (quote: Quote) => {
    setTotalText(cents_text(quote.totalCents));
    if (quote.depositCents !== null) setDepositText(cents_text(quote.depositCents));
    setEdited((current) => ({ ...current, pricingSnapshot: saved_quote_text(quote) }));
  };

  const { busy, error, submit } = useDialogSave(async () => {
    const totalCents = parse_amount(totalText);
    const depositCents = parse_amount(depositText);
    await data_api.save_booking({ ...edited, totalCents, depositCents });
    await onSaved();
  });

  // A document run holds the dialog open, as a save does: its outcome shows where it was asked for.
  const [documentsBusy, setDocumentsBusy] = useState(false);

  const nights = night_count(edited.arrival, edited.departure);
  // The documents work on the reservation as opened, never on unsaved edits.
  const opened_apartment = apartments.find((a) => a.id === booking.apartmentId)?.name ?? '';

  return (
    <ModalDialog
      title={translate(booking.id !== null ? 'Reservation details' : 'A new reservation')}
      onClose={onClose}
      busy={busy || documentsBusy}
      footer={
        <DialogFooter
          form={form}
          busy={busy}
          held={documentsBusy}
          closeText={translate('Close')}
          submitText={translate(edited.cancelled ? 'Save cancelled reservation' : 'Save reservation')}
          onClose={onClose}
        />
      }
    >
      {/* Outside the form: Enter in its boxes never saves the reservation. */}
      {booking.id !== null && <GuestDocumentsPanel booking={booking} apartment={opened_apartment} onBusy={setDocumentsBusy} />}
      <form id={form} onSubmit={(event) => void submit(event)}>
        <fieldset class="form-body" disabled={busy}>
          <div class="form-section-title">
            <span>{translate('THE STAY')}</span>
            <span>
              {nights} {translate('nights')}
            </span>
          </div>
          <label>
            {translate('Apartment')}
            <select value={String(edited.apartmentId)} onChange={(event) => set('apartmentId', Number(event.currentTarget.value))}>
              {offered_apartments(apartments, booking.apartmentId).map((apartment) => (
                <option key={apartment.id} value={String(apartment.id)}>
                  {apartment.archived ? `${apartment.name} (archived)` : apartment.name}
                </option>
              ))}
            </select>
          </label>
          <div class="form-row">
            <label>
              {translate('Arrival')}
              <input type="date" required min={ARRIVAL_MIN} max={ARRIVAL_MAX} {...text_input('arrival')} />
            </label>
            <label>
              {translate('Departure')}
              <input type="date" required min={departure_min(edited.arrival)} max={DEPARTURE_MAX} {...text_input('departure')} />
            </label>
          </div>
          <div class="form-row">
            <label>
              {translate('Adults')}
              <CountInput required min={1} max={100} value={edited.adults} onValue={(n) => set('adults', n)} />
            </label>
            <label>
              {translate('Children')}
              <CountInput required min={0} max={100} value={edited.children} onValue={(n) => set('children', n)} />
            </label>
          </div>

          <div class="form-section-title">
            <span>{translate('YOUR GUEST')}</span>
          </div>
          <label>
            {translate('Guest name')}
            <input type="text" required maxLength={200} placeholder={translate('Full name')} {...text_input('guest')} />
          </label>
          <div class="form-row">
            <label>
              {translate('Email')}
              <input type="email" maxLength={500} {...text_input('email')} />
            </label>
            <label>
              {translate('Phone')}
              <input type="tel" maxLength={100} {...text_input('phone')} />
            </label>
          </div>
          <div class="form-row">
            <label>
              {translate('Country')}
              <input type="text" maxLength={100} {...text_input('country')} />
            </label>
            <label>
              {translate('Booking source')}
              <input type="text" maxLength={100} placeholder={translate('Direct')} {...text_input('source')} />
            </label>
          </div>

          <div class="form-section-title">
            <span>{translate('PRICE & PAYMENTS')}</span>
            <span>{translate('EUR · manually agreed price')}</span>
          </div>
          <QuotePanel booking={edited} onQuote={apply_quote} />
          <div class="form-row">
            <label>
              {translate('Booking total (€)')}
              <input type="text" inputMode="decimal" required value={totalText} onInput={(event) => type_total(event.currentTarget.value)} />
            </label>
            <label>
              {translate('Deposit requested (€)')}
              <input type="text" inputMode="decimal" required value={depositText} onInput={(event) => type_deposit(event.currentTarget.value)} />
            </label>
          </div>
          <div class="payment-checkboxes">
            <label class="checkbox-label">
              <input type="checkbox" checked={edited.depositPaid} onChange={(event) => set('depositPaid', event.currentTarget.checked)} />
              {translate('Deposit received')}
            </label>
            <label class="checkbox-label">
              <input type="checkbox" checked={edited.balancePaid} onChange={(event) => set('balancePaid', event.currentTarget.checked)} />
              {translate('Remaining balance received')}
            </label>
          </div>
          <p class="payment-summary">{payment_line(edited, totalText, depositText)}</p>
          <label>
            {translate('Notes')}
            <textarea rows={3} maxLength={10000} placeholder={translate('Arrival details, special requests…')} {...text_input('notes')} />
          </label>
          {booking.id !== null && (
            <div class="cancellation">
              <label class="checkbox-label">
                <input type="checkbox" checked={edited.cancelled} onChange={(event) => set('cancelled', event.currentTarget.checked)} />
                {translate('Reservation cancelled')}
              </label>
              <p class="subtle">{translate('Cancellation frees these dates and keeps the reservation in your history. Save to apply.')}</p>
            </div>
          )}
          <FormError message={error} />
        </fieldset>
      </form>
    </ModalDialog>
  );
}
