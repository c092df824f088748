// The current screen, the shown month and the list filters: what the user chose to look at.
import { useState } from 'preact/hooks';
import { local_today } from '../arithmetic/dates';
import type { ListFilters } from './derive';
import { SCREENS_THAT_CLEAR_SEARCH, type ScreenName } from './screens';

export interface Navigation {
  screen: ScreenName;
  /** The sidebar's choice: some screens also empty the search text. */
  choose_screen: (next: ScreenName) => void;
  /** A move that keeps the search text ("View all reservations"). */
  show_screen: (next: ScreenName) => void;
  month: string;
  set_month: (month: string) => void;
  filters: ListFilters;
  set_filters: (filters: ListFilters) => void;
  show_cancelled: boolean;
  set_show_cancelled: (on: boolean) => void;
}

function first_of_this_month(): string {
  return `${local_today().slice(0, 7)}-01`;
}

export function useNavigation(): Navigation {
  const [screen, set_screen] = useState<ScreenName>('Calendar');
  const [month, set_month] = useState(first_of_this_month);
  const [filters, set_filters] = useState<ListFilters>(() => ({ search: '', year: local_today().slice(0, 4), apartment: 'all' }));
  const [show_cancelled, set_show_cancelled] = useState(false);

  const choose_screen = (next: ScreenName) => {
    set_screen(next);
    if (SCREENS_THAT_CLEAR_SEARCH.has(next)) set_filters((current) => ({ ...current, search: '' }));
  };

  return { screen, choose_screen, show_screen: set_screen, month, set_month, filters, set_filters, show_cancelled, set_show_cancelled };
}
