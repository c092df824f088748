import { ModalDialog } from '../components/ModalDialog';
import { translate } from '../i18n/language';

interface Props {
  databasePath: string | null;
  onClose: () => void;
}

export function AboutDialog({ databasePath, onClose }: Props) {
  return (
    <ModalDialog title={translate('Your local booking notebook')} onClose={onClose}>
      <div class="about-content">
        <p>
          {translate(
            'Keyfold Desktop manages apartments, reservations, seasonal prices, payments, vouchers, invoices and backups.',
          )}
        </p>
        <p>
          {translate(
            'Everything is entered manually and stored on this computer. There are no accounts, cloud services, or connections to booking platforms.',
          )}
        </p>
        <h3>{translate('Assistant integration')}</h3>
        <p>
          {translate(
            'The optional Keyfold Assistant plugin uses validated local actions. Your database upgrades automatically when you open a newer version.',
          )}
        </p>
        {databasePath !== null && (
          <>
            <h3>{translate('Local database')}</h3>
            <code class="database-path">{databasePath}</code>
          </>
        )}
      </div>
    </ModalDialog>
  );
}
