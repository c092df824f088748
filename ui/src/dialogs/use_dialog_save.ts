import { useState } from 'preact/hooks';
import { error_message } from '../data_api';

/**
 * The save of an editing dialog, run when its form is submitted (the webview has checked the
 * form by then): the error box is cleared and the dialog busy until the save and the owner's
 * after-save step have finished; any failure is shown in the box and everything typed stays.
 */
export function useDialogSave(save: () => Promise<void>) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const submit = async (event: Event) => {
    event.preventDefault();
    setError('');
    setBusy(true);
    try {
      await save();
    } catch (failure) {
      setError(error_message(failure));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, submit };
}
