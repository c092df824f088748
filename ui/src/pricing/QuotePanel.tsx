import { useState } from 'preact/hooks';
import { format_money } from '../arithmetic/money';
import { FormError } from '../components/FormParts';
import { failure_text } from '../data_api';
import { pick, useLanguage } from '../i18n/language';
import type { Booking, Quote } from '../records';
import { bps_text } from './percent';
import { pricing_api } from './pricing_api';
import { PRICING_TEXTS as T } from './pricing_texts';
import { read_saved_quote } from './saved_quote';

interface Props {
  /** The dialog's reservation with its unsaved edits. */
  booking: Booking;
  onQuote: (quote: Quote) => void;
}

/** Prices the dialog's stay from the current price list and shows what its saved quote holds. */
export function QuotePanel({ booking, onQuote }: Props) {
  useLanguage();
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const saved = read_saved_quote(booking.pricingSnapshot);

  const recalculate = async () => {
    // A saved reservation is asked first, in the language of the moment of the click.
    if (booking.id !== null && !window.confirm(pick(...T.quoteQuestion))) return;
    setBusy(true);
    setError('');
    try {
      onQuote(await pricing_api.quote(booking.apartmentId, booking.arrival, booking.departure));
    } catch (failure) {
      setError(failure_text(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section class="quote-panel">
      <button type="button" class="button" disabled={busy} onClick={() => void recalculate()}>
        {pick(...T.quoteButton)}
      </button>
      <p class="subtle">{pick(...(saved ? T.savedQuote : T.manualAmount))}</p>
      <FormError message={error} />
      {saved && saved.advancePercentBps !== null && (
        <p class="quote-advance">
          {`${pick(...T.savedAdvance)}: ${bps_text(saved.advancePercentBps)}% · ${format_money(saved.depositCents ?? 0)}`}
        </p>
      )}
      {saved && (
        <ul class="quote-nights">
          {saved.nights.map((night, index) => (
            <li key={index}>{`${night.date} · ${night.period} · ${format_money(night.cents)}`}</li>
          ))}
        </ul>
      )}
    </section>
  );
}
