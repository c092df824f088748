// The pricing commands of the command bridge, as the Pricing screen and the quote panel call them.
import { invoke } from '../bridge';
import type { Period, PricingData, Quote, Rate } from '../records';

export const pricing_api = {
  load(): Promise<PricingData> {
    return invoke('pricing_load');
  },
  saveAdvance(percentBps: number): Promise<unknown> {
    return invoke('advance_save', { percentBps });
  },
  /** Stores the period and replaces its whole set of rates with `rates`. */
  savePeriod(period: Period, rates: Rate[]): Promise<number> {
    return invoke('pricing_save', { period, rates });
  },
  deletePeriod(id: number): Promise<unknown> {
    return invoke('pricing_delete', { id });
  },
  quote(apartmentId: number, arrival: string, departure: string): Promise<Quote> {
    return invoke('pricing_quote', { apartmentId, arrival, departure });
  },
};
