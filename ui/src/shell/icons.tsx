// The screens' icons: 24-unit outline drawings in the current text colour.
import { Building2, Calendar, CreditCard, List, Lock } from 'lucide-preact';
import type { ScreenName } from './screens';

export function ScreenIcon({ screen }: { screen: ScreenName }) {
  switch (screen) {
    case 'Calendar':
      return <Calendar aria-hidden="true" />;
    case 'Reservations':
      return <List aria-hidden="true" />;
    case 'Apartments':
      return <Building2 aria-hidden="true" />;
    case 'Backup & Restore':
      return <Lock aria-hidden="true" />;
    default:
      return <CreditCard aria-hidden="true" />;
  }
}
