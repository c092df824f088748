import { useMemo } from 'preact/hooks';
import { ArrowDownLeft, Check, CreditCard, Search } from 'lucide-preact';
import { format_money } from '../arithmetic/money';
import { ReservationTable } from '../calendar/ReservationTable';
import { StatCard } from '../components/StatCard';
import { current_language, translate } from '../i18n/language';
import type { Apartment, Booking, LoadedData } from '../records';
import { payment_stats, type ListFilters } from './derive';

interface Props {
  payments: boolean;
  data: LoadedData;
  rows: Booking[];
  paymentSet: Booking[];
  years: string[];
  filters: ListFilters;
  showCancelled: boolean;
  onFilters: (filters: ListFilters) => void;
  onShowCancelled: (show: boolean) => void;
  onSelect: (booking: Booking) => void;
}

function apartment_option_text(apartment: Apartment): string {
  return apartment.archived ? `${apartment.name} (${translate('Archived')})` : apartment.name;
}

/** The Reservations and Payments screens: one set of filters over one table. */
export function ListScreen({ payments, data, rows, paymentSet, years, filters, showCancelled, onFilters, onShowCancelled, onSelect }: Props) {
  const stats = useMemo(() => (payments ? payment_stats(paymentSet) : null), [payments, paymentSet]);
  return (
    <>
      {stats && (
        <section class="stats-grid payment-stats">
          <StatCard label="TOTAL BOOKING VALUE" value={format_money(stats.total)} detail="Active reservations matching filters" icon={<CreditCard aria-hidden="true" />} />
          <StatCard label="RECEIVED" value={format_money(stats.received)} detail="Portions marked as paid" icon={<Check aria-hidden="true" />} />
          <StatCard label="OUTSTANDING" value={format_money(stats.outstanding)} detail="Active reservations matching filters" icon={<ArrowDownLeft aria-hidden="true" />} />
        </section>
      )}
      <section class="panel">
        <div class="panel-toolbar reservation-filters">
          <label class="list-filter">
            <span>{translate('Arrival year')}</span>
            <select aria-label={translate('Arrival year')} value={filters.year} onChange={(e) => onFilters({ ...filters, year: e.currentTarget.value })}>
              <option value="all">{translate('All years')}</option>
              {years.map((year) => (
                <option key={year} value={year}>
                  {year}
                </option>
              ))}
            </select>
          </label>
          <label class="list-filter">
            <span>{translate('Apartment')}</span>
            <select aria-label={translate('Apartment')} value={filters.apartment} onChange={(e) => onFilters({ ...filters, apartment: e.currentTarget.value })}>
              <option value="all">{translate('All apartments')}</option>
              {data.apartments.map((apartment) => (
                <option key={apartment.id} value={String(apartment.id)}>
                  {apartment_option_text(apartment)}
                </option>
              ))}
            </select>
          </label>
          <label class="search-field">
            <Search aria-hidden="true" />
            <input
              type="search"
              aria-label={translate('Search reservations')}
              placeholder={translate('Search guest, apartment, or source…')}
              value={filters.search}
              onInput={(e) => onFilters({ ...filters, search: e.currentTarget.value })}
            />
          </label>
          {payments ? (
            <span class="subtle">{translate('Reservations with a balance due')}</span>
          ) : (
            <label class="checkbox-label">
              <input type="checkbox" checked={showCancelled} onChange={(e) => onShowCancelled(e.currentTarget.checked)} />
              {translate('Show cancelled')}
            </label>
          )}
        </div>
        <ReservationTable bookings={rows} apartments={data.apartments} language={current_language()} onSelect={onSelect} />
      </section>
    </>
  );
}
