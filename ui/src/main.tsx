import { render } from 'preact';
import { ApartmentDialog } from './dialogs/ApartmentDialog';
import { BookingDialog } from './dialogs/BookingDialog';
import { start_language } from './i18n/language';
import { AppShell, EDIT_DIALOGS } from './shell/AppShell';
import './styles.css';

EDIT_DIALOGS.booking = ({ value, apartments, onClose, onSaved }) => (
  <BookingDialog booking={value} apartments={apartments} onClose={onClose} onSaved={() => onSaved('Reservation saved')} />
);
EDIT_DIALOGS.apartment = ({ value, onClose, onSaved }) => (
  <ApartmentDialog apartment={value} onClose={onClose} onSaved={() => onSaved('Apartment saved')} />
);

start_language();
render(<AppShell />, document.getElementById('root')!);
