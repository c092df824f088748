import { set_language, translate, type Language } from '../i18n/language';
import type { ScreenName } from './screens';

interface Props {
  language: Language;
  screen: ScreenName;
}

/** The language selector and the breadcrumb. */
export function TopBar({ language, screen }: Props) {
  return (
    <header class="topbar">
      <select aria-label="Language" value={language} onChange={(e) => set_language(e.currentTarget.value as Language)}>
        <option value="en">English</option>
        <option value="hr">Hrvatski</option>
      </select>
      <div class="breadcrumb">
        <span>{translate('Your workspace')}</span>
        <span aria-hidden="true">{translate('/')}</span>
        <strong>{translate(screen)}</strong>
      </div>
    </header>
  );
}
