import { useEffect, useState } from 'preact/hooks';
import { format_money } from '../arithmetic/money';
import { FormError } from '../components/FormParts';
import { failure_text } from '../data_api';
import { pick, useLanguage } from '../i18n/language';
import type { Apartment, Period, Rate } from '../records';
import { bps_text, percent_bps } from './percent';
import { find_rate, rate_texts_for, rates_from_texts } from './period_rates';
import { pricing_api } from './pricing_api';
import { ARCHIVED_MARK, NO_RATE, PRICING_TEXTS as T } from './pricing_texts';

interface Props {
  /** Every loaded apartment, archived ones included, in load order. */
  apartments: Apartment[];
}

const NEW_PERIOD: Period = { id: null, name: '', startDay: '06-01', endDay: '06-30' };
const DAY_PATTERN = '[0-9]{2}-[0-9]{2}';

/**
 * The seasonal price list: the advance percentage and the periods with one rate per apartment.
 * Every change is one command followed by a reload; the core checks every value.
 */
export function PricingScreen({ apartments }: Props) {
  useLanguage();
  const [periods, setPeriods] = useState<Period[]>([]);
  const [rates, setRates] = useState<Rate[]>([]);
  const [advanceText, setAdvanceText] = useState('30');
  const [editing, setEditing] = useState<Period | null>(null);
  const [rateTexts, setRateTexts] = useState<ReadonlyMap<number, string>>(new Map());
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const reload = async () => {
    const data = await pricing_api.load();
    setPeriods(data.periods);
    setRates(data.rates);
    setAdvanceText(bps_text(data.advance_percent_bps));
  };

  useEffect(() => {
    reload().catch((failure) => setError(failure_text(failure)));
  }, []);

  // One change at a time: busy from the command until its reload has answered.
  const change = async (clear_error: boolean, step: () => Promise<void>) => {
    setBusy(true);
    if (clear_error) setError('');
    try {
      await step();
    } catch (failure) {
      setError(failure_text(failure));
    } finally {
      setBusy(false);
    }
  };

  const save_advance = () =>
    change(true, async () => {
      await pricing_api.saveAdvance(percent_bps(advanceText));
      await reload();
    });

  const open_editor = (period: Period) => {
    setError('');
    setEditing({ ...period });
    setRateTexts(rate_texts_for(period, apartments, rates));
  };

  const save_period = (period: Period) =>
    change(true, async () => {
      // A bad amount stops here: nothing is sent.
      const period_rates = rates_from_texts(period, apartments, rateTexts);
      await pricing_api.savePeriod(period, period_rates);
      await reload();
      setEditing(null);
    });

  const delete_period = (period: Period) => {
    if (!window.confirm(pick(...T.deleteQuestion))) return;
    void change(false, async () => {
      await pricing_api.deletePeriod(period.id!);
      await reload();
    });
  };

  const edit_field = (field: 'name' | 'startDay' | 'endDay', value: string) =>
    setEditing((current) => (current ? { ...current, [field]: value } : current));
  const edit_rate = (apartment_id: number, text: string) =>
    setRateTexts((current) => new Map(current).set(apartment_id, text));

  return (
    <section class="panel pricing-screen">
      <p class="subtle">{pick(...T.explanation)}</p>
      <form
        class="advance-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!busy) void save_advance();
        }}
      >
        <label>
          {pick(...T.advanceLabel)}
          <input
            type="number"
            required
            min={0}
            max={100}
            step={0.01}
            value={advanceText}
            onInput={(event) => setAdvanceText(event.currentTarget.value)}
          />
        </label>
        <button type="submit" class="button" disabled={busy}>
          {pick(...T.advanceButton)}
        </button>
        <p class="subtle">{pick(...T.advanceNote)}</p>
      </form>
      <button type="button" class="button primary" disabled={busy} onClick={() => open_editor(NEW_PERIOD)}>
        {pick(...T.newPeriod)}
      </button>
      <FormError message={error} />
      {editing && (
        <form
          class="period-editor"
          onSubmit={(event) => {
            event.preventDefault();
            void save_period(editing);
          }}
        >
          <fieldset class="form-body" disabled={busy}>
            <label>
              {pick(...T.nameLabel)}
              <input type="text" required maxLength={100} value={editing.name} onInput={(event) => edit_field('name', event.currentTarget.value)} />
            </label>
            <div class="form-row">
              <label>
                {pick(...T.startLabel)}
                <input
                  type="text"
                  required
                  pattern={DAY_PATTERN}
                  placeholder={pick(...T.dayHint)}
                  value={editing.startDay}
                  onInput={(event) => edit_field('startDay', event.currentTarget.value)}
                />
              </label>
              <label>
                {pick(...T.endLabel)}
                <input
                  type="text"
                  required
                  pattern={DAY_PATTERN}
                  placeholder={pick(...T.dayHint)}
                  value={editing.endDay}
                  onInput={(event) => edit_field('endDay', event.currentTarget.value)}
                />
              </label>
            </div>
            {apartments.map((apartment) => (
              <label key={apartment.id}>
                {`${apartment.name} — ${pick(...T.rateLabel)}${apartment.archived ? ARCHIVED_MARK : ''}`}
                <input
                  type="text"
                  inputMode="decimal"
                  placeholder={pick(...T.rateHint)}
                  value={rateTexts.get(apartment.id!) ?? ''}
                  onInput={(event) => edit_rate(apartment.id!, event.currentTarget.value)}
                />
              </label>
            ))}
            <div class="actions">
              <button type="submit" class="button primary">
                {pick(...T.savePrices)}
              </button>
              <button type="button" class="button" onClick={() => setEditing(null)}>
                {pick(...T.cancel)}
              </button>
            </div>
          </fieldset>
        </form>
      )}
      <div class="table-scroll">
        <table>
          <thead>
            <tr>
              <th>{pick(...T.periodHeading)}</th>
              <th>{pick(...T.datesHeading)}</th>
              {apartments.map((apartment) => (
                <th key={apartment.id}>{apartment.name}</th>
              ))}
              <th>{pick(...T.actionsHeading)}</th>
            </tr>
          </thead>
          <tbody>
            {periods.map((period) => (
              <tr key={period.id}>
                <td>{period.name}</td>
                <td>{`${period.startDay} – ${period.endDay}`}</td>
                {apartments.map((apartment) => {
                  const rate = find_rate(rates, period.id, apartment.id);
                  return <td key={apartment.id}>{rate ? format_money(rate.cents) : NO_RATE}</td>;
                })}
                <td>
                  <button type="button" class="button small" disabled={busy} onClick={() => open_editor(period)}>
                    {pick(...T.edit)}
                  </button>{' '}
                  <button type="button" class="button small" disabled={busy} onClick={() => delete_period(period)}>
                    {pick(...T.delete)}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {periods.length === 0 && <p class="subtle">{pick(...T.empty)}</p>}
    </section>
  );
}
