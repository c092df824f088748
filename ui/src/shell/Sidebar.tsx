import { CircleHelp, House, Lock } from 'lucide-preact';
import { translate } from '../i18n/language';
import { ScreenIcon } from './icons';
import { SCREENS, type ScreenName } from './screens';

interface Props {
  screen: ScreenName;
  reservationCount: number;
  onChoose: (screen: ScreenName) => void;
  onAbout: () => void;
}

export const INTERFACE_VERSION = __KEYFOLD_VERSION__;

export function Sidebar({ screen, reservationCount, onChoose, onAbout }: Props) {
  return (
    <aside class="sidebar">
      <div class="brand">
        <span class="brand-icon">
          <House aria-hidden="true" />
        </span>
        <div>
          <strong>{translate('Keyfold')}</strong>
          <span>{translate('YOUR BOOKING NOTEBOOK')}</span>
        </div>
      </div>
      <div class="sidebar-label">{translate('WORKSPACE')}</div>
      <nav aria-label="Main navigation">
        {SCREENS.map(({ name }) => (
          <button
            type="button"
            key={name}
            class={name === screen ? 'nav-item selected' : 'nav-item'}
            aria-current={name === screen ? 'page' : undefined}
            onClick={() => onChoose(name)}
          >
            <ScreenIcon screen={name} />
            <span>{translate(name)}</span>
            {name === 'Reservations' && <span class="nav-count">{reservationCount}</span>}
          </button>
        ))}
      </nav>
      <div class="sidebar-bottom">
        <div class="privacy">
          <Lock aria-hidden="true" />
          <div>
            <strong>{translate('Just on this computer')}</strong>
            <span>{translate('Private. Local. Yours.')}</span>
          </div>
        </div>
        <button type="button" class="about-button" onClick={onAbout}>
          <CircleHelp aria-hidden="true" />
          <span>{translate('About this version')}</span>
          <span class="subtle">{INTERFACE_VERSION}</span>
        </button>
      </div>
    </aside>
  );
}
