// The rate inputs of the period editor: one text per apartment, cents on save.
import { cents_text, parse_amount } from '../arithmetic/money';
import type { Apartment, Period, Rate } from '../records';

export type RateTexts = ReadonlyMap<number, string>;

/** For every apartment, the loaded rate of the period as text, or blank without one. */
export function rate_texts_for(period: Period, apartments: Apartment[], rates: Rate[]): Map<number, string> {
  const texts = new Map<number, string>();
  for (const apartment of apartments) {
    if (apartment.id === null) continue;
    const rate = find_rate(rates, period.id, apartment.id);
    texts.set(apartment.id, rate ? cents_text(rate.cents) : '');
  }
  return texts;
}

/**
 * The rates to save, in apartment order: a blank text gives none (the period is then not
 * assigned to that apartment). Fails with parse_amount's error on the first bad text.
 */
export function rates_from_texts(period: Period, apartments: Apartment[], texts: RateTexts): Rate[] {
  const rates: Rate[] = [];
  for (const apartment of apartments) {
    if (apartment.id === null) continue;
    const text = texts.get(apartment.id) ?? '';
    if (text.trim() === '') continue;
    rates.push({ apartmentId: apartment.id, periodId: period.id ?? 0, cents: parse_amount(text) });
  }
  return rates;
}

/** The rate of one apartment in one period, if it has one. */
export function find_rate(rates: Rate[], period_id: number | null, apartment_id: number | null): Rate | undefined {
  return rates.find((rate) => rate.periodId === period_id && rate.apartmentId === apartment_id);
}
