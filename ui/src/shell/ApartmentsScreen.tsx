import { Building2, Users } from 'lucide-preact';
import { EmptyState } from '../components/EmptyState';
import { translate } from '../i18n/language';
import type { Apartment, LoadedData } from '../records';

interface Props {
  data: LoadedData;
  onEdit: (apartment: Apartment) => void;
  onAdd: () => void;
}

export function ApartmentsScreen({ data, onEdit, onAdd }: Props) {
  if (data.apartments.length === 0) {
    return (
      <section class="panel">
        <EmptyState
          icon={<Building2 aria-hidden="true" />}
          title={translate('Make yourself at home')}
          text={translate('Add your apartments to start managing reservations.')}
          action={
            <button type="button" class="button primary" onClick={onAdd}>
              {translate('Add your first apartment')}
            </button>
          }
        />
      </section>
    );
  }
  return (
    <section class="apartment-grid">
      {data.apartments.map((apartment) => {
        const reservations = data.bookings.filter((b) => b.apartmentId === apartment.id && !b.cancelled).length;
        return (
          <article key={apartment.id} class={apartment.archived ? 'apartment-card archived' : 'apartment-card'}>
            <div class="apartment-card-top">
              <span class={`apartment-icon ${apartment.color}`}>
                <Building2 aria-hidden="true" />
              </span>
              <span class={apartment.archived ? 'pill' : 'pill green'}>{translate(apartment.archived ? 'Archived' : 'Active')}</span>
            </div>
            <h3>{apartment.name}</h3>
            <p class="subtle">
              <Users aria-hidden="true" />
              {`${apartment.adults} ${translate('adults')} · ${apartment.children} ${translate('children')}`}
            </p>
            <div class="apartment-card-bottom">
              <span>{`${reservations} ${translate('reservations')}`}</span>
              <button type="button" class="button small" onClick={() => onEdit(apartment)}>
                {translate('Edit apartment')}
              </button>
            </div>
          </article>
        );
      })}
    </section>
  );
}
