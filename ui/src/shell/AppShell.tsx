import type { ComponentType } from 'preact';
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { Check, Lock, Plus } from 'lucide-preact';
import { local_today } from '../arithmetic/dates';
import { AutoBackupScheduler } from '../backup/AutoBackupScheduler';
import { BackupScreen } from '../backup/BackupScreen';
import { DocumentSettingsScreen } from '../documents/DocumentSettingsScreen';
import { data_api, error_message } from '../data_api';
import { pick, set_language, translate, use_language, type Language } from '../i18n/language';
import { PricingScreen } from '../pricing/PricingScreen';
import type { Apartment, Booking, LoadedData } from '../records';
import { AboutDialog } from './AboutDialog';
import { ApartmentsScreen } from './ApartmentsScreen';
import { CalendarScreen } from './CalendarScreen';
import {
  apartments_in_use,
  new_apartment,
  payments_list,
  payments_set,
  reservation_for_new_stay,
  reservations_list,
  years_list,
  type ListFilters,
} from './derive';
import { ListScreen } from './ListScreen';
import { SCREENS, SCREENS_THAT_CLEAR_SEARCH, type ScreenName } from './screens';
import { Sidebar } from './Sidebar';

export type DialogSlot =
  | { kind: 'booking'; value: Booking }
  | { kind: 'apartment'; value: Apartment }
  | { kind: 'about' };

export interface EditDialogProps<T> {
  value: T;
  apartments: Apartment[];
  onClose: () => void;
  onSaved: (toast: string) => Promise<void>;
}

/**
 * The editing dialogs drawn in the slot. Until a kind has its dialog, the buttons that would
 * open it open nothing, so that no invisible dialog ever holds the slot.
 */
export const EDIT_DIALOGS: {
  booking?: ComponentType<EditDialogProps<Booking>>;
  apartment?: ComponentType<EditDialogProps<Apartment>>;
} = {};

export const TOAST_MS = 5_000;
export const SAVED_BUT_NOT_REFRESHED = 'Saved, but could not refresh the screen. ';

function first_of_this_month(): string {
  return `${local_today().slice(0, 7)}-01`;
}

export function AppShell() {
  // The automatic backup comes first, so that its first check starts before the first load.
  const autoBackup = AutoBackupScheduler();
  const language = use_language();

  const [data, setData] = useState<LoadedData | null>(null);
  const [error, setError] = useState('');
  const [screen, setScreen] = useState<ScreenName>('Calendar');
  const [month, setMonth] = useState(first_of_this_month);
  const [filters, setFilters] = useState<ListFilters>(() => ({ search: '', year: local_today().slice(0, 4), apartment: 'all' }));
  const [showCancelled, setShowCancelled] = useState(false);
  const [dialog, setDialog] = useState<DialogSlot | null>(null);
  const [toast, setToast] = useState('');

  // The load step: the reply replaces the data; a failure leaves it and goes to the caller.
  const load = useCallback(async () => {
    const loaded = await data_api.load();
    setData(loaded);
    setError('');
  }, []);

  const load_or_show_error = useCallback(() => {
    load().catch((failure) => setError(error_message(failure)));
  }, [load]);

  useEffect(load_or_show_error, []);

  // Focus reloads only while no dialog is open. The listener reads the slot as last drawn,
  // so a focus that arrives before the effects of a redraw have run still sees the new slot.
  const open_slot = useRef<DialogSlot | null>(null);
  open_slot.current = dialog;
  useEffect(() => {
    const on_focus = () => {
      if (open_slot.current === null) load_or_show_error();
    };
    window.addEventListener('focus', on_focus);
    return () => window.removeEventListener('focus', on_focus);
  }, []);

  // The toast goes 5 s after its text last changed; the same text again changes nothing.
  useEffect(() => {
    if (toast === '') return;
    const timer = setTimeout(() => setToast(''), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const after_save = useCallback(
    async (text: string) => {
      setDialog(null);
      setToast(text);
      try {
        await load();
      } catch (failure) {
        setError(SAVED_BUT_NOT_REFRESHED + error_message(failure));
      }
    },
    [load],
  );

  const apartments = data?.apartments ?? [];
  const bookings = data?.bookings ?? [];
  const in_use = apartments_in_use(apartments);
  const today = local_today();
  const listed = reservations_list(bookings, apartments, filters, showCancelled);

  const open_dialog = (slot: DialogSlot) => {
    if (slot.kind === 'about' || EDIT_DIALOGS[slot.kind]) setDialog(slot);
  };
  const open_reservation = (booking: Booking) => open_dialog({ kind: 'booking', value: booking });
  const open_new_reservation = (apartment_id: number | null | undefined = in_use[0]?.id, day?: string) => {
    const booking = reservation_for_new_stay(apartments, apartment_id, day);
    if (booking) open_reservation(booking);
  };
  const open_apartment = (apartment: Apartment) => open_dialog({ kind: 'apartment', value: apartment });
  const open_new_apartment = () => open_apartment(new_apartment());

  const choose_screen = (next: ScreenName) => {
    setScreen(next);
    if (SCREENS_THAT_CLEAR_SEARCH.has(next)) setFilters((current) => ({ ...current, search: '' }));
  };

  const info = SCREENS.find((s) => s.name === screen)!;
  const subtitle = typeof info.subtitle === 'string' ? info.subtitle : pick(info.subtitle[0], info.subtitle[1]);
  const primary =
    screen === 'Apartments'
      ? { text: 'Add apartment', disabled: data === null, action: open_new_apartment }
      : screen === 'Calendar' || screen === 'Reservations'
        ? { text: 'New reservation', disabled: data === null || in_use.length === 0, action: () => open_new_reservation() }
        : null;

  const content = () => {
    if (error !== '') {
      return (
        <div class="error-state" role="alert">
          <h2>{translate('We couldn’t open your workspace')}</h2>
          <p>{error}</p>
          <button type="button" class="button" onClick={load_or_show_error}>
            {translate('Try again')}
          </button>
        </div>
      );
    }
    if (data === null) return <p class="subtle">{translate('Opening your local workspace…')}</p>;
    return (
      <>
        {screen === 'Calendar' && (
          <CalendarScreen
            data={data}
            month={month}
            onMonth={setMonth}
            onSelect={open_reservation}
            onCreate={(apartment_id, day) => open_new_reservation(apartment_id, day)}
            onAddApartment={open_new_apartment}
            onViewAll={() => setScreen('Reservations')}
          />
        )}
        {(screen === 'Reservations' || screen === 'Payments') && (
          <ListScreen
            payments={screen === 'Payments'}
            data={data}
            rows={screen === 'Payments' ? payments_list(payments_set(bookings, apartments, filters)) : listed}
            paymentSet={payments_set(bookings, apartments, filters)}
            years={years_list(bookings, today)}
            filters={filters}
            showCancelled={showCancelled}
            onFilters={setFilters}
            onShowCancelled={setShowCancelled}
            onSelect={open_reservation}
          />
        )}
        {screen === 'Apartments' && <ApartmentsScreen data={data} onEdit={open_apartment} onAdd={open_new_apartment} />}
        {screen === 'Backup & Restore' && <BackupScreen onRestore={load} autoBackup={autoBackup} />}
        {screen === 'Documents' && <DocumentSettingsScreen />}
        {screen === 'Pricing' && <PricingScreen apartments={data.apartments} />}
        <footer class="page-footer">
          <span>
            <Lock aria-hidden="true" />
            {translate('Your reservations stay on this computer.')}
          </span>
          <span>{translate('Keyfold · Desktop preview')}</span>
        </footer>
      </>
    );
  };

  const BookingDialog = EDIT_DIALOGS.booking;
  const ApartmentDialog = EDIT_DIALOGS.apartment;

  return (
    <div class="app-shell" data-auto-backup-busy={autoBackup.busy ? 'true' : undefined}>
      <Sidebar screen={screen} reservationCount={listed.length} onChoose={choose_screen} onAbout={() => open_dialog({ kind: 'about' })} />
      <main>
        <header class="topbar">
          <select aria-label="Language" value={language} onChange={(e) => set_language(e.currentTarget.value as Language)}>
            <option value="en">English</option>
            <option value="hr">Hrvatski</option>
          </select>
          <div class="breadcrumb">
            <span>{translate('Your workspace')}</span>
            <span aria-hidden="true">{translate('/')}</span>
            <strong>{translate(screen)}</strong>
          </div>
        </header>
        <div class="page-content">
          <div class="page-heading">
            <div>
              <h1>{translate(info.heading)}</h1>
              <p class="subtle">{subtitle}</p>
            </div>
            {primary && (
              <button type="button" class="button primary" disabled={primary.disabled} onClick={primary.action}>
                <Plus aria-hidden="true" />
                <span>{translate(primary.text)}</span>
              </button>
            )}
          </div>
          {content()}
        </div>
        {toast !== '' && (
          <div class="toast" role="status">
            <Check aria-hidden="true" />
            {toast}
          </div>
        )}
      </main>
      {dialog?.kind === 'about' && <AboutDialog databasePath={data ? data.databasePath : null} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'booking' && data && BookingDialog && (
        <BookingDialog value={dialog.value} apartments={data.apartments} onClose={() => setDialog(null)} onSaved={after_save} />
      )}
      {dialog?.kind === 'apartment' && ApartmentDialog && (
        <ApartmentDialog value={dialog.value} apartments={apartments} onClose={() => setDialog(null)} onSaved={after_save} />
      )}
    </div>
  );
}
