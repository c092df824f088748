import { Building2 } from 'lucide-preact';
import { outstanding_cents } from '../arithmetic/booking';
import { local_today, nights_between, short_date } from '../arithmetic/dates';
import { EmptyState } from '../components/EmptyState';
import { translate } from '../i18n/language';
import type { Apartment, Booking } from '../records';
import { calendar_min_width, calendar_rows, month_days } from './calendar_layout';

interface Props {
  apartments: Apartment[];
  bookings: Booking[];
  month: string;
  onSelect: (booking: Booking) => void;
  onCreate: (apartment_id: number, day: string) => void;
}

/** One month as apartments by days, each stay a block over the nights it occupies. */
export function CalendarGrid({ apartments, bookings, month, onSelect, onCreate }: Props) {
  const rows = calendar_rows(apartments, bookings, month);
  if (rows.length === 0) {
    return (
      <EmptyState
        icon={<Building2 aria-hidden="true" />}
        title={translate('No active apartments')}
        text={translate('Restore an apartment from the Apartments screen to add reservations.')}
      />
    );
  }
  const days = month_days(month);
  const today = local_today();
  const day_class = (date: string, weekend: boolean) =>
    ['day-cell', date === today ? 'is-today' : '', weekend ? 'weekend' : ''].filter(Boolean).join(' ');

  return (
    <div class="calendar-scroll">
      <div class="calendar-grid" style={{ minWidth: `${calendar_min_width(days.length)}px` }}>
        <div class="calendar-row calendar-days">
          <div class="label-cell">{translate('APARTMENT')}</div>
          <div class="day-track">
            {days.map((day) => (
              <div key={day.date} class={day.date === today ? 'day-heading is-today' : 'day-heading'}>
                <span>{day.weekday_initial}</span>
                <strong>{day.number}</strong>
              </div>
            ))}
          </div>
        </div>
        {rows.map(({ apartment, blocks }) => (
          <div class="calendar-row" key={apartment.id}>
            <div class="apartment-cell">
              <span class={`apartment-marker ${apartment.color}`} aria-hidden="true" />
              <div>
                <strong>{apartment.name}</strong>
                <span class="subtle">
                  {apartment.archived ? translate('Archived') : `${apartment.adults + apartment.children} guests`}
                </span>
              </div>
            </div>
            <div class="day-track booking-track">
              {days.map((day) => (
                <button
                  type="button"
                  key={day.date}
                  class={day_class(day.date, day.weekend)}
                  disabled={apartment.archived}
                  aria-label={`New reservation in ${apartment.name} on ${day.date}`}
                  onClick={() => onCreate(apartment.id!, day.date)}
                />
              ))}
              {blocks.map(({ booking, overlap }) => {
                const nights = nights_between(booking.arrival, booking.departure);
                return (
                  <button
                    type="button"
                    key={booking.id}
                    class={`booking-block ${apartment.color}`}
                    style={{
                      left: `${(overlap.offset / days.length) * 100}%`,
                      width: `calc(${(overlap.length / days.length) * 100}% - 4px)`,
                    }}
                    title={`${booking.guest} · ${short_date(booking.arrival)} – ${short_date(booking.departure)}`}
                    aria-label={`Open ${booking.guest}, ${booking.arrival} to ${booking.departure}`}
                    onClick={() => onSelect(booking)}
                  >
                    <strong>{booking.guest}</strong>
                    {overlap.length >= 3 && (
                      <span>
                        {nights} {translate('nights')}
                        {outstanding_cents(booking) === 0 ? ' · Paid' : ''}
                      </span>
                    )}
                  </button>
                );
              })}
            </div>
          </div>
        ))}
      </div>
    </div>
  );
}
