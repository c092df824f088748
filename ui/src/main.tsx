import { render } from 'preact';
import { ApartmentDialog } from './dialogs/ApartmentDialog';
import { BookingDialog } from './dialogs/BookingDialog';
import { start_language } from './i18n/language';
import { AppShell } from './shell/AppShell';
import type { EditDialogs } from './shell/edit_dialogs';
import './styles.css';

const EDIT_DIALOGS: EditDialogs = { booking: BookingDialog, apartment: ApartmentDialog };

start_language();
render(<AppShell dialogs={EDIT_DIALOGS} />, document.getElementById('root')!);
