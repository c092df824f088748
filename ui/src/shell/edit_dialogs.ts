// The editing dialogs the shell draws in its one dialog slot. The page's entry point hands the
// real ones to `AppShell`; tests hand in stand-ins. A kind without a dialog opens nothing, so
// no invisible dialog ever holds the slot.
import type { ComponentType } from 'preact';
import type { Apartment, Booking } from '../records';

export interface BookingDialogProps {
  booking: Booking;
  /** Every loaded apartment, archived ones included, in load order. */
  apartments: Apartment[];
  onClose: () => void;
  /** The shell's after-save step: closes the slot, shows the toast, reloads; it never fails. */
  onSaved: () => Promise<void>;
}

export interface ApartmentDialogProps {
  apartment: Apartment;
  onClose: () => void;
  onSaved: () => Promise<void>;
}

export interface EditDialogs {
  booking?: ComponentType<BookingDialogProps>;
  apartment?: ComponentType<ApartmentDialogProps>;
}

export type DialogSlot =
  | { kind: 'booking'; value: Booking }
  | { kind: 'apartment'; value: Apartment }
  | { kind: 'about' };

/** True when the slot can be drawn: the About dialog always, an editing dialog when it is handed in. */
export function can_open(slot: DialogSlot, dialogs: EditDialogs): boolean {
  return slot.kind === 'about' || dialogs[slot.kind] !== undefined;
}
