import type { JSX } from 'preact';
import { CalendarDays } from 'lucide-preact';
import { useCallback, useMemo, useRef } from 'preact/hooks';
import { outstanding_cents, payment_status } from '../arithmetic/booking';
import { nights_between, short_date } from '../arithmetic/dates';
import { format_money } from '../arithmetic/money';
import { EmptyState } from '../components/EmptyState';
import { memo } from '../components/memo';
import { translate, type Language } from '../i18n/language';
import type { Apartment, Booking } from '../records';
import { drawn_runs, widest_items, WINDOWED_FROM } from './row_window';
import { useRowWindow } from './use_row_window';

interface Props {
  bookings: Booking[];
  /** Every loaded apartment, for the names. */
  apartments: Apartment[];
  /** A change of language draws the table again. */
  language: Language;
  onSelect: (booking: Booking) => void;
}

interface RowProps {
  booking: Booking;
  apartmentName: string;
  language: Language;
  onSelect: (booking: Booking) => void;
  /** In a windowed table, the row's place in the list. */
  index?: number;
}

// One row, drawn again only when its reservation, its apartment's name or the language changed.
const ReservationRow = memo(({ booking, apartmentName, onSelect, index }: RowProps) => {
  const arrival_year = booking.arrival.slice(0, 4);
  const departure_year = booking.departure.slice(0, 4);
  const years = departure_year === arrival_year ? arrival_year : `${arrival_year}–${departure_year}`;
  const paid = !booking.cancelled && outstanding_cents(booking) === 0;
  return (
    <tr data-index={index} aria-rowindex={index === undefined ? undefined : index + 2}>
      <td>
        <strong>{booking.guest}</strong>
        <span class="subtle">{apartmentName}</span>
      </td>
      <td>
        <strong>{`${short_date(booking.arrival)}–${short_date(booking.departure)}`}</strong>
        <span class="subtle">
          {`${years} · ${nights_between(booking.arrival, booking.departure)} ${translate('nights')}`}
        </span>
      </td>
      <td>{booking.adults + booking.children}</td>
      <td>{format_money(booking.totalCents)}</td>
      <td>{booking.cancelled ? '—' : format_money(outstanding_cents(booking))}</td>
      <td>
        <span class={paid ? 'pill green' : 'pill'}>{translate(payment_status(booking))}</span>
      </td>
      <td>
        <button
          type="button"
          class="button small"
          aria-label={`Edit reservation for ${booking.guest}`}
          onClick={() => onSelect(booking)}
        >
          {translate('Open')}
        </button>
      </td>
    </tr>
  );
});

/** Reservations row by row, in the order given. */
export const ReservationTable = memo(({ bookings, apartments, language, onSelect }: Props) => {
  const names = useMemo(() => {
    const map = new Map<number | null, string>();
    for (const apartment of apartments) if (!map.has(apartment.id)) map.set(apartment.id, apartment.name);
    return map;
  }, [apartments]);
  if (bookings.length === 0) {
    return (
      <EmptyState
        icon={<CalendarDays aria-hidden="true" />}
        title={translate('Nothing here just yet')}
        text={translate('Reservations matching this view will appear here.')}
      />
    );
  }
  const windowed = bookings.length > WINDOWED_FROM;
  const row = (booking: Booking, index?: number) => (
    <ReservationRow
      key={booking.id}
      booking={booking}
      apartmentName={names.get(booking.apartmentId) ?? ''}
      language={language}
      onSelect={onSelect}
      index={index}
    />
  );
  return (
    <div class="table-scroll">
      <table aria-rowcount={windowed ? bookings.length + 1 : undefined}>
        <thead>
          <tr aria-rowindex={windowed ? 1 : undefined}>
            <th>{translate('Guest / apartment')}</th>
            <th>{translate('Stay')}</th>
            <th>{translate('Guests')}</th>
            <th>{translate('Total')}</th>
            <th>{translate('Outstanding')}</th>
            <th>{translate('Status')}</th>
            <th>
              <span class="sr-only">{translate('Action')}</span>
            </th>
          </tr>
        </thead>
        {windowed ? (
          <WindowedRows bookings={bookings} names={names} row={row} />
        ) : (
          <tbody>{bookings.map((booking) => row(booking))}</tbody>
        )}
      </table>
    </div>
  );
});

interface WindowedProps {
  bookings: Booking[];
  names: Map<number | null, string>;
  row: (booking: Booking, index?: number) => JSX.Element;
}

const COLUMNS = 7;

// A day count of a date text, unchecked: nights_between checks every date it reads, and this
// is read twice for every row of the list.
const day_number = (date: string) => Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10))) / 86_400_000;

// The keys that pick the rows likely to be the widest in each column: longest texts, largest
// numbers and one row of each status.
const width_keys = (names: Map<number | null, string>) => [
  (booking: Booking) => booking.guest.length,
  (booking: Booking) => (names.get(booking.apartmentId) ?? '').length,
  // Two-digit days and a stay over the new year make the longest dates.
  (booking: Booking) =>
    (booking.arrival[8] === '0' ? 0 : 1) + (booking.departure[8] === '0' ? 0 : 1) + (booking.arrival.slice(0, 4) === booking.departure.slice(0, 4) ? 0 : 4),
  (booking: Booking) => day_number(booking.departure) - day_number(booking.arrival),
  (booking: Booking) => booking.adults + booking.children,
  (booking: Booking) => booking.totalCents,
  (booking: Booking) => (booking.cancelled ? 0 : outstanding_cents(booking)),
  (booking: Booking) => payment_status(booking),
];

/**
 * A long list's rows near the viewport, the space of the others kept by spacer rows of the
 * same height. Below, out of sight and of no height, the rows whose cells are the widest of
 * their columns, so the columns keep the widths of the whole list while it scrolls.
 */
function WindowedRows({ bookings, names, row }: WindowedProps) {
  const body = useRef<HTMLTableSectionElement>(null);
  const key_of = useCallback((index: number) => bookings[index]?.id, [bookings]);
  const index_of = useCallback((key: unknown) => bookings.findIndex((booking) => booking.id === key), [bookings]);
  const rows_window = useRowWindow(bookings.length, body, key_of, index_of);
  const sizers = useMemo(() => widest_items(bookings, width_keys(names)), [bookings, names]);
  const spacer = (rows: number, key: string) =>
    rows > 0 && (
      <tr key={key} class="row-spacer" aria-hidden="true">
        <td colSpan={COLUMNS} style={{ height: `${rows * rows_window.pitch}px` }} />
      </tr>
    );
  const runs = drawn_runs(rows_window.indexes);
  const last = rows_window.indexes.length > 0 ? rows_window.indexes[rows_window.indexes.length - 1] + 1 : 0;
  return (
    <>
      <tbody ref={body} onKeyDown={rows_window.on_key_down} onFocusIn={rows_window.on_focus_in} onFocusOut={rows_window.on_focus_out}>
        {runs.flatMap((run) => [spacer(run.skipped_before, `before-${run.indexes[0]}`), ...run.indexes.map((index) => row(bookings[index], index))])}
        {spacer(bookings.length - last, 'after')}
      </tbody>
      <tbody class="column-sizers" aria-hidden="true" inert>
        {sizers.map((index) => row(bookings[index]))}
      </tbody>
    </>
  );
}
