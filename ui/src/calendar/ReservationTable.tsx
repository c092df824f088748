import { CalendarDays } from 'lucide-preact';
import { useMemo } from 'preact/hooks';
import { outstanding_cents, payment_status } from '../arithmetic/booking';
import { nights_between, short_date } from '../arithmetic/dates';
import { format_money } from '../arithmetic/money';
import { EmptyState } from '../components/EmptyState';
import { memo } from '../components/memo';
import { translate, type Language } from '../i18n/language';
import type { Apartment, Booking } from '../records';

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
}

// One row, drawn again only when its reservation, its apartment's name or the language changed.
const ReservationRow = memo(({ booking, apartmentName, onSelect }: RowProps) => {
  const arrival_year = booking.arrival.slice(0, 4);
  const departure_year = booking.departure.slice(0, 4);
  const years = departure_year === arrival_year ? arrival_year : `${arrival_year}–${departure_year}`;
  const paid = !booking.cancelled && outstanding_cents(booking) === 0;
  return (
    <tr>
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
  return (
    <div class="table-scroll">
      <table>
        <thead>
          <tr>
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
        <tbody>
          {bookings.map((booking) => (
            <ReservationRow
              key={booking.id}
              booking={booking}
              apartmentName={names.get(booking.apartmentId) ?? ''}
              language={language}
              onSelect={onSelect}
            />
          ))}
        </tbody>
      </table>
    </div>
  );
});
