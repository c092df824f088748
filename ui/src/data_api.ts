// The shell's access to the records.
import { invoke, is_desktop_shell } from './bridge';
import type { Apartment, Booking, LoadedData } from './records';

export const OUTSIDE_DESKTOP_MESSAGE =
  'Open Keyfold as a desktop app to access your local data. Start it with ./scripts/run to work inside the desktop window.';

export const data_api = {
  async load(): Promise<LoadedData> {
    if (!is_desktop_shell()) throw new Error(OUTSIDE_DESKTOP_MESSAGE);
    return invoke('load_data');
  },
  save_apartment(apartment: Apartment): Promise<number> {
    return invoke('save_apartment', { apartment });
  },
  save_booking(booking: Booking): Promise<number> {
    return invoke('save_booking', { booking });
  },
};

/** The text shown for a failure: an error's message, else the value itself as text. */
export function error_message(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

/**
 * A failure in its text form, as the pricing and document screens show it: a rejection's
 * message unchanged, an error of the interface's own as its kind, a colon and its message
 * ("Error: …").
 */
export function failure_text(failure: unknown): string {
  return String(failure);
}
