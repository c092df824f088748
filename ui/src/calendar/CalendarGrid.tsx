import { Building2 } from 'lucide-preact';
import { useMemo, useRef } from 'preact/hooks';
import { outstanding_cents } from '../arithmetic/booking';
import { nights_between, short_date } from '../arithmetic/dates';
import { EmptyState } from '../components/EmptyState';
import { memo } from '../components/memo';
import { translate, type Language } from '../i18n/language';
import type { Apartment, Booking } from '../records';
import { calendar_min_width, calendar_rows, month_days, type MonthDay } from './calendar_layout';
import { StayTip } from './StayTip';

interface Props {
  apartments: Apartment[];
  bookings: Booking[];
  month: string;
  /** Today's date, highlighted; with the language, a change of either draws the grid again. */
  today: string;
  language: Language;
  onSelect: (booking: Booking) => void;
  onCreate: (apartment_id: number, day: string) => void;
}

const day_class = (date: string, weekend: boolean, today: string) =>
  ['day-cell', date === today ? 'is-today' : '', weekend ? 'weekend' : ''].filter(Boolean).join(' ');

interface DayCellsProps {
  apartment: Apartment;
  days: MonthDay[];
  today: string;
  onCreate: (apartment_id: number, day: string) => void;
}

// An apartment's empty days, most of the grid: kept as they are when only the stays change.
const DayCells = memo(({ apartment, days, today, onCreate }: DayCellsProps) => (
  <>
    {days.map((day) => (
      <button
        type="button"
        key={day.date}
        class={day_class(day.date, day.weekend, today)}
        disabled={apartment.archived}
        aria-label={`New reservation in ${apartment.name} on ${day.date}`}
        onClick={() => onCreate(apartment.id!, day.date)}
      />
    ))}
  </>
));

/** One month as apartments by days, each stay a block over the nights it occupies. */
export const CalendarGrid = memo(({ apartments, bookings, month, today, onSelect, onCreate }: Props) => {
  const rows = useMemo(() => calendar_rows(apartments, bookings, month), [apartments, bookings, month]);
  const days = useMemo(() => month_days(month), [month]);
  const scroll = useRef<HTMLDivElement>(null);
  if (rows.length === 0) {
    return (
      <EmptyState
        icon={<Building2 aria-hidden="true" />}
        title={translate('No active apartments')}
        text={translate('Restore an apartment from the Apartments screen to add reservations.')}
      />
    );
  }
  return (
    <div ref={scroll} class="calendar-scroll">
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
              <DayCells apartment={apartment} days={days} today={today} onCreate={onCreate} />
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
                    data-tip={`${booking.guest} · ${short_date(booking.arrival)} – ${short_date(booking.departure)}`}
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
      <StayTip scope={scroll} />
    </div>
  );
});
