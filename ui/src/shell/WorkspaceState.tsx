import type { ComponentChildren } from 'preact';
import { Lock } from 'lucide-preact';
import { translate } from '../i18n/language';

interface Props {
  error: string;
  loaded: boolean;
  onRetry: () => void;
  /** The current screen, drawn only while data is loaded and no error is shown. */
  children: ComponentChildren;
}

/** The content area: the error state, the loading text, or the screen followed by the footer. */
export function WorkspaceState({ error, loaded, onRetry, children }: Props) {
  if (error !== '') {
    return (
      <div class="error-state" role="alert">
        <h2>{translate('We couldn’t open your workspace')}</h2>
        <p>{error}</p>
        <button type="button" class="button" onClick={onRetry}>
          {translate('Try again')}
        </button>
      </div>
    );
  }
  if (!loaded) return <p class="subtle">{translate('Opening your local workspace…')}</p>;
  return (
    <>
      {children}
      <footer class="page-footer">
        <span>
          <Lock aria-hidden="true" />
          {translate('Your reservations stay on this computer.')}
        </span>
        <span>{translate('Keyfold · Desktop preview')}</span>
      </footer>
    </>
  );
}
