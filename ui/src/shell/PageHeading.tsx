import { Plus } from 'lucide-preact';
import { pick, translate } from '../i18n/language';
import type { ScreenInfo } from './screens';

export interface PrimaryAction {
  text: string; // through translate
  disabled: boolean;
  action: () => void;
}

interface Props {
  info: ScreenInfo;
  primary: PrimaryAction | null;
}

/** The screen's heading and subtitle, and its one primary button where it has one. */
export function PageHeading({ info, primary }: Props) {
  const subtitle = typeof info.subtitle === 'string' ? info.subtitle : pick(info.subtitle[0], info.subtitle[1]);
  return (
    <div class="page-heading">
      <div>
        <h1>{translate(info.heading)}</h1>
        <p class="subtle">{subtitle}</p>
      </div>
      {primary && (
        <button type="button" class="button primary" disabled={primary.disabled} onClick={primary.action}>
          <Plus aria-hidden="true" />
          <span>{translate(primary.text)}</span>
        </button>
      )}
    </div>
  );
}
