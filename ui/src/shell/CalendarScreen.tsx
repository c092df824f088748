import { useMemo } from 'preact/hooks';
import { ArrowDownLeft, ArrowRight, ArrowUpRight, Building2, CalendarDays, ChevronLeft, ChevronRight, DoorOpen, Plus } from 'lucide-preact';
import { add_months, local_today, month_title, nights_between, short_date } from '../arithmetic/dates';
import { format_money } from '../arithmetic/money';
import { CalendarGrid } from '../calendar/CalendarGrid';
import { EmptyState } from '../components/EmptyState';
import { StatCard } from '../components/StatCard';
import { current_language, translate } from '../i18n/language';
import type { Booking, LoadedData } from '../records';
import { apartments_in_use, calendar_stats, find_apartment, initials, next_arrivals } from './derive';

export const FIRST_MONTH = '1900-01-01';
export const LAST_MONTH = '2199-12-01';

interface Props {
  data: LoadedData;
  month: string;
  onMonth: (month: string) => void;
  onSelect: (booking: Booking) => void;
  onCreate: (apartment_id: number, day: string) => void;
  onAddApartment: () => void;
  onViewAll: () => void;
}

export function CalendarScreen({ data, month, onMonth, onSelect, onCreate, onAddApartment, onViewAll }: Props) {
  const stats = useMemo(() => calendar_stats(data.bookings, month), [data.bookings, month]);
  const active = apartments_in_use(data.apartments).length;
  return (
    <>
      <section class="stats-grid">
        <StatCard label="RESERVATIONS" value={String(stats.reservations)} detail="Stays touching this month" icon={<CalendarDays aria-hidden="true" />} />
        <StatCard label="BOOKED NIGHTS" value={String(stats.nights)} detail="Across your apartments" icon={<DoorOpen aria-hidden="true" />} />
        <StatCard label="BOOKING VALUE" value={format_money(stats.value)} detail="Full value of these stays" icon={<ArrowUpRight aria-hidden="true" />} />
        <StatCard label="OUTSTANDING" value={format_money(stats.outstanding)} detail="Still due on these stays" icon={<ArrowDownLeft aria-hidden="true" />} />
      </section>
      <section class="panel">
        <div class="panel-toolbar">
          <div class="month-controls">
            <h2>{month_title(month)}</h2>
            <div class="segmented">
              <button type="button" aria-label="Previous month" disabled={month <= FIRST_MONTH} onClick={() => onMonth(add_months(month, -1))}>
                <ChevronLeft aria-hidden="true" />
              </button>
              <button type="button" aria-label="Next month" disabled={month >= LAST_MONTH} onClick={() => onMonth(add_months(month, 1))}>
                <ChevronRight aria-hidden="true" />
              </button>
            </div>
            <button type="button" class="button small" onClick={() => onMonth(`${local_today().slice(0, 7)}-01`)}>
              {translate('Today')}
            </button>
          </div>
          <span class="subtle">
            {`${active} ${translate('active')} ${active === 1 ? 'apartment' : 'apartments'}`}
          </span>
        </div>
        {data.apartments.length > 0 ? (
          <CalendarGrid
            apartments={data.apartments}
            bookings={data.bookings}
            month={month}
            today={local_today()}
            language={current_language()}
            onSelect={onSelect}
            onCreate={onCreate}
          />
        ) : (
          <EmptyState
            icon={<Building2 aria-hidden="true" />}
            title={translate('Your first apartment starts here')}
            text={translate('Add a space, then make room for your first reservation.')}
            action={
              <button type="button" class="button primary" onClick={onAddApartment}>
                <Plus aria-hidden="true" />
                {translate('Add your first apartment')}
              </button>
            }
          />
        )}
        <div class="calendar-footer">
          <div class="legend">
            <span class="legend-dot" aria-hidden="true" />
            {translate('Reservation')}
            <span class="legend-today" aria-hidden="true" />
            {translate('Today')}
          </div>
          <span class="subtle">{translate('Departure day is available for the next guest')}</span>
        </div>
      </section>
      <NextArrivalsPanel data={data} onSelect={onSelect} onViewAll={onViewAll} />
    </>
  );
}

function NextArrivalsPanel({ data, onSelect, onViewAll }: Pick<Props, 'data' | 'onSelect' | 'onViewAll'>) {
  const today = local_today();
  const arrivals = useMemo(() => next_arrivals(data.bookings, today), [data.bookings, today]);
  return (
    <section class="panel arrivals">
      <div class="panel-toolbar">
        <div>
          <h2>{translate('Next arrivals')}</h2>
          <span class="tiny-label">{translate('LOOKING AHEAD')}</span>
        </div>
        <button type="button" class="text-button" onClick={onViewAll}>
          {translate('View all reservations')}
          <ArrowRight aria-hidden="true" />
        </button>
      </div>
      {arrivals.length === 0 ? (
        <p class="quiet-empty">{translate('No upcoming arrivals yet. Your next guests will appear here.')}</p>
      ) : (
        <div class="arrival-grid">
          {arrivals.map((booking) => {
            const apartment = find_apartment(data.apartments, booking.apartmentId);
            return (
              <button type="button" key={booking.id} class="arrival-card" onClick={() => onSelect(booking)}>
                <span class={`initials ${apartment?.color ?? ''}`}>{initials(booking.guest)}</span>
                <span class="arrival-info">
                  <strong>{booking.guest}</strong>
                  <span class="subtle">
                    {`${apartment?.name ?? ''} ${translate('·')} ${nights_between(booking.arrival, booking.departure)} ${translate('nights')}`}
                  </span>
                </span>
                <span class="arrival-date">
                  {short_date(booking.arrival)}
                  <ChevronRight aria-hidden="true" />
                </span>
              </button>
            );
          })}
        </div>
      )}
    </section>
  );
}
