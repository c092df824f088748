import { useId, useState } from 'preact/hooks';
import { CountInput } from '../components/CountInput';
import { DialogFooter, FormError } from '../components/FormParts';
import { ModalDialog } from '../components/ModalDialog';
import { data_api } from '../data_api';
import { translate } from '../i18n/language';
import { default_guest_counts, type Apartment, type ApartmentColor } from '../records';
import { with_capacity } from './apartment_form';
import { useDialogSave } from './use_dialog_save';

interface Props {
  apartment: Apartment;
  onClose: () => void;
  onSaved: () => Promise<void>;
}

const COLORS: Array<[ApartmentColor, string]> = [
  ['sage', 'Sage green'],
  ['blue', 'Coastal blue'],
  ['terracotta', 'Terracotta'],
  ['lavender', 'Lavender'],
];

/** Adds or edits one apartment; the core checks it again, and its refusal is shown unchanged. */
export function ApartmentDialog({ apartment, onClose, onSaved }: Props) {
  const [edited, setEdited] = useState(apartment);
  const form = useId();
  const defaults = default_guest_counts(edited);
  const update = (fields: Partial<Apartment>) => setEdited((current) => ({ ...current, ...fields }));
  const { busy, error, submit } = useDialogSave(async () => {
    // Sent as edited: the name untrimmed, the default counts absent, null or numbers.
    await data_api.save_apartment(edited);
    await onSaved();
  });

  return (
    <ModalDialog
      title={translate(apartment.id !== null ? 'Edit apartment' : 'Add an apartment')}
      onClose={onClose}
      busy={busy}
      footer={<DialogFooter form={form} busy={busy} closeText={translate('Cancel')} submitText="Save apartment" onClose={onClose} />}
    >
      <form id={form} onSubmit={(event) => void submit(event)}>
        <fieldset class="form-body" disabled={busy}>
          <label>
            {translate('Apartment name')}
            <input
              type="text"
              autofocus
              required
              maxLength={100}
              placeholder={translate('e.g. Sea View Apartment')}
              value={edited.name}
              onInput={(event) => update({ name: event.currentTarget.value })}
            />
          </label>
          <div class="form-row">
            <label>
              {translate('Adult capacity')}
              <CountInput required min={1} max={100} value={edited.adults} onValue={(n) => setEdited((a) => with_capacity(a, 'adults', n))} />
            </label>
            <label>
              {translate('Children capacity')}
              <CountInput required min={0} max={100} value={edited.children} onValue={(n) => setEdited((a) => with_capacity(a, 'children', n))} />
            </label>
          </div>
          <div class="form-row">
            <label>
              {translate('Default adults')}
              <CountInput required min={1} max={edited.adults} value={defaults.adults} onValue={(n) => update({ defaultAdults: n })} />
            </label>
            <label>
              {translate('Default children')}
              <CountInput required min={0} max={edited.children} value={defaults.children} onValue={(n) => update({ defaultChildren: n })} />
            </label>
          </div>
          <p class="subtle form-note">{translate('Used for new reservations when guest counts are omitted.')}</p>
          <label>
            {translate('Calendar color')}
            <select value={edited.color} onChange={(event) => update({ color: event.currentTarget.value as ApartmentColor })}>
              {COLORS.map(([color, name]) => (
                <option key={color} value={color}>
                  {translate(name)}
                </option>
              ))}
            </select>
          </label>
          {apartment.id !== null && (
            <label class="checkbox-label">
              <input type="checkbox" checked={edited.archived} onChange={(event) => update({ archived: event.currentTarget.checked })} />
              {translate('Archive apartment (keep reservation history)')}
            </label>
          )}
          <FormError message={error} />
        </fieldset>
      </form>
    </ModalDialog>
  );
}
