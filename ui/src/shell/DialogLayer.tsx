import type { LoadedData } from '../records';
import { AboutDialog } from './AboutDialog';
import type { DialogSlot, EditDialogs } from './edit_dialogs';

interface Props {
  slot: DialogSlot | null;
  dialogs: EditDialogs;
  data: LoadedData | null;
  onClose: () => void;
  /** The after-save step with the toast text of the dialog that saved. */
  onSaved: (toast: string) => Promise<void>;
}


/** The one open dialog. The booking dialog is drawn only while records are loaded. */
export function DialogLayer({ slot, dialogs, data, onClose, onSaved }: Props) {
  if (slot === null) return null;
  if (slot.kind === 'about') return <AboutDialog databasePath={data ? data.databasePath : null} onClose={onClose} />;
  if (slot.kind === 'booking') {
    const BookingDialog = dialogs.booking;
    if (!BookingDialog || !data) return null;
    return (
      <BookingDialog booking={slot.value} apartments={data.apartments} onClose={onClose} onSaved={() => onSaved('Reservation saved')} />
    );
  }
  const ApartmentDialog = dialogs.apartment;
  if (!ApartmentDialog) return null;
  return <ApartmentDialog apartment={slot.value} onClose={onClose} onSaved={() => onSaved('Apartment saved')} />;
}
