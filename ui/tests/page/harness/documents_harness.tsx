// A page that shows one GuestDocumentsPanel for the reservation the test puts in
// window.panelInput before the page loads, with the production renderer and bridge.
import { render } from 'preact';
import { GuestDocumentsPanel } from '../../../src/documents/GuestDocumentsPanel';
import { start_language } from '../../../src/i18n/language';
import type { Booking } from '../../../src/records';
import '../../../src/styles.css';

const input = (window as unknown as { panelInput: { booking: Booking; apartment: string } }).panelInput;
start_language();
render(<GuestDocumentsPanel booking={input.booking} apartment={input.apartment} />, document.getElementById('root')!);
