import { useCallback, useMemo, useState } from 'preact/hooks';
import { Check } from 'lucide-preact';
import { local_today } from '../arithmetic/dates';
import { BackupScreen } from '../backup/BackupScreen';
import { useAutoBackupScheduler } from '../backup/use_auto_backup_scheduler';
import { error_message } from '../data_api';
import { useStableHandler } from '../components/use_stable_handler';
import { DocumentSettingsScreen } from '../documents/DocumentSettingsScreen';
import { useLanguage } from '../i18n/language';
import { PricingScreen } from '../pricing/PricingScreen';
import type { Apartment, Booking } from '../records';
import { ApartmentsScreen } from './ApartmentsScreen';
import { CalendarScreen } from './CalendarScreen';
import { DialogLayer } from './DialogLayer';
import { apartments_in_use, new_apartment, payments_list, payments_set, reservation_for_new_stay, reservations_list, years_list } from './derive';
import { can_open, type DialogSlot, type EditDialogs } from './edit_dialogs';
import { ListScreen } from './ListScreen';
import { PageHeading, type PrimaryAction } from './PageHeading';
import { SCREENS } from './screens';
import { Sidebar } from './Sidebar';
import { TopBar } from './TopBar';
import { useNavigation } from './use_navigation';
import { useToast } from './use_toast';
import { SAVED_BUT_NOT_REFRESHED, useFocusReload, useWorkspaceData } from './use_workspace_data';
import { WorkspaceState } from './WorkspaceState';

// The lists drawn before the first load: constant, like every list the memos below are keyed on.
const NO_APARTMENTS: Apartment[] = [];
const NO_BOOKINGS: Booking[] = [];
const NO_YEARS: string[] = [];

interface Props {
  /** The editing dialogs drawn in the dialog slot. */
  dialogs: EditDialogs;
}

/** The root view: the only owner of the loaded records, the dialog slot and the toast. */
export function AppShell({ dialogs }: Props) {
  // The automatic backup comes first, so that its first check starts before the first load.
  const auto_backup = useAutoBackupScheduler();
  const language = useLanguage();
  const workspace = useWorkspaceData();
  const navigation = useNavigation();
  const [dialog, set_dialog] = useState<DialogSlot | null>(null);
  const [toast, set_toast] = useToast();
  useFocusReload(dialog === null, workspace.load_or_show_error);

  const { data, load, set_error } = workspace;
  const { screen, filters, show_cancelled } = navigation;

  const after_save = useCallback(
    async (text: string) => {
      set_dialog(null);
      set_toast(text);
      try {
        await load();
      } catch (failure) {
        set_error(SAVED_BUT_NOT_REFRESHED + error_message(failure));
      }
    },
    [load, set_error, set_toast],
  );

  // Worked out again only when the records or the filters change: a reload keeps every
  // unchanged list (see keep_unchanged), and opening a dialog changes neither.
  const apartments = data?.apartments ?? NO_APARTMENTS;
  const bookings = data?.bookings ?? NO_BOOKINGS;
  const today = local_today();
  const in_use = useMemo(() => apartments_in_use(apartments), [apartments]);
  const listed = useMemo(
    () => reservations_list(bookings, apartments, filters, show_cancelled),
    [bookings, apartments, filters, show_cancelled],
  );
  // The lists only the Reservations and Payments screens show are worked out only there: a
  // save on the Calendar need not go through every reservation for them.
  const payments = screen === 'Payments';
  const lists = payments || screen === 'Reservations';
  const payment_set = useMemo(() => (payments ? payments_set(bookings, apartments, filters) : NO_BOOKINGS), [payments, bookings, apartments, filters]);
  const payment_rows = useMemo(() => payments_list(payment_set), [payment_set]);
  const years = useMemo(() => (lists ? years_list(bookings, today) : NO_YEARS), [lists, bookings, today]);

  const open_dialog = (slot: DialogSlot) => {
    if (can_open(slot, dialogs)) set_dialog(slot);
  };
  // The same functions at every drawing, so that the screens drawn from unchanged records skip.
  const open_reservation = useStableHandler((booking: Booking) => open_dialog({ kind: 'booking', value: booking }));
  const open_new_reservation = useStableHandler((apartment_id: number | null | undefined = in_use[0]?.id, day?: string) => {
    const booking = reservation_for_new_stay(apartments, apartment_id, day);
    if (booking) open_reservation(booking);
  });
  const open_apartment = useStableHandler((apartment: Apartment) => open_dialog({ kind: 'apartment', value: apartment }));
  const open_new_apartment = useStableHandler(() => open_apartment(new_apartment()));
  const view_all = useStableHandler(() => navigation.show_screen('Reservations'));

  const primary: PrimaryAction | null =
    screen === 'Apartments'
      ? { text: 'Add apartment', disabled: data === null, action: open_new_apartment }
      : screen === 'Calendar' || screen === 'Reservations'
        ? { text: 'New reservation', disabled: data === null || in_use.length === 0, action: () => open_new_reservation() }
        : null;

  return (
    <div class="app-shell" data-auto-backup-busy={auto_backup.busy ? 'true' : undefined}>
      <Sidebar
        screen={screen}
        reservationCount={listed.length}
        onChoose={navigation.choose_screen}
        onAbout={() => open_dialog({ kind: 'about' })}
      />
      <main>
        <TopBar language={language} screen={screen} />
        <div class="page-content">
          <PageHeading info={SCREENS.find((s) => s.name === screen)!} primary={primary} />
          <WorkspaceState error={workspace.error} loaded={data !== null} onRetry={workspace.load_or_show_error}>
            {data && screen === 'Calendar' && (
              <CalendarScreen
                data={data}
                month={navigation.month}
                onMonth={navigation.set_month}
                onSelect={open_reservation}
                onCreate={open_new_reservation}
                onAddApartment={open_new_apartment}
                onViewAll={view_all}
              />
            )}
            {data && (screen === 'Reservations' || screen === 'Payments') && (
              <ListScreen
                payments={screen === 'Payments'}
                data={data}
                rows={screen === 'Payments' ? payment_rows : listed}
                paymentSet={payment_set}
                years={years}
                filters={filters}
                showCancelled={show_cancelled}
                onFilters={navigation.set_filters}
                onShowCancelled={navigation.set_show_cancelled}
                onSelect={open_reservation}
              />
            )}
            {data && screen === 'Apartments' && <ApartmentsScreen data={data} onEdit={open_apartment} onAdd={open_new_apartment} />}
            {data && screen === 'Documents' && <DocumentSettingsScreen />}
            {data && screen === 'Backup & Restore' && <BackupScreen onRestore={load} autoBackup={auto_backup} />}
            {data && screen === 'Pricing' && <PricingScreen apartments={data.apartments} />}
          </WorkspaceState>
        </div>
        {toast !== '' && (
          <div class="toast" role="status">
            <Check aria-hidden="true" />
            {toast}
          </div>
        )}
      </main>
      <DialogLayer slot={dialog} dialogs={dialogs} data={data} onClose={() => set_dialog(null)} onSaved={after_save} />
    </div>
  );
}
