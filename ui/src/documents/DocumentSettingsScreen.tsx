// The Documents screen: the one set of settings every voucher and invoice is printed from.
import { useEffect, useState } from 'preact/hooks';
import { invoke } from '../bridge';
import { failure_text } from '../data_api';
import { pick, translate, useLanguage } from '../i18n/language';
import { image_media_type } from './image_kind';
import { read_template_text, template_fields, text_of, type DocumentTemplate } from './template';

export const MAX_SIGNATURE_BYTES = 2_000_000;

const NOTES: [key: string, english: string, croatian: string][] = [
  ['English note', 'Note in English', 'Napomena na engleskom'],
  ['Croatian note', 'Note in Croatian', 'Napomena na hrvatskom'],
  ['English payment terms', 'Payment terms in English', 'Uvjeti plaćanja na engleskom'],
  ['Croatian payment terms', 'Payment terms in Croatian', 'Uvjeti plaćanja na hrvatskom'],
];

function read_data_url(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

/**
 * The signature's data URL, or the message that refuses the file. The media type comes from
 * the bytes, so that the PDF writer always reads the image as what it is.
 */
async function signature_from_file(file: File): Promise<{ signature: string } | { refused: string }> {
  if (file.size > MAX_SIGNATURE_BYTES) return { refused: pick('Maximum image size is 2 MB.', 'Najveća veličina slike je 2 MB.') };
  const invalid = { refused: pick('Invalid image.', 'Neispravna slika.') };
  const media_type = image_media_type(new Uint8Array(await file.slice(0, 8).arrayBuffer()));
  if (media_type === null) return invalid;
  try {
    // The webview's own decoder, without a blob: URL (the page's policy forbids those).
    (await createImageBitmap(file)).close();
  } catch {
    return invalid;
  }
  const data_url = await read_data_url(file);
  return { signature: `data:${media_type};base64,${data_url.slice(data_url.indexOf(',') + 1)}` };
}

export function DocumentSettingsScreen() {
  useLanguage();
  const [template, setTemplate] = useState<DocumentTemplate>({});
  const [status, setStatus] = useState('');

  useEffect(() => {
    let open = true;
    invoke('template_load')
      .then((text) => {
        if (open) setTemplate(read_template_text(text));
      })
      .catch((failure: unknown) => {
        if (open) setStatus(failure_text(failure));
      });
    return () => {
      open = false;
    };
  }, []);

  const set_key = (key: string, value: string) => setTemplate((current) => ({ ...current, [key]: value }));
  const croatian = template.additionalLanguage === 'hr';

  const choose_signature = async (input: HTMLInputElement) => {
    const file = input.files?.[0];
    if (!file) return;
    try {
      const chosen = await signature_from_file(file);
      if ('refused' in chosen) setStatus(chosen.refused);
      else set_key('signature', chosen.signature);
    } catch (failure) {
      setStatus(failure_text(failure));
    }
  };

  const save = async (event: Event) => {
    event.preventDefault();
    try {
      await invoke('template_save', { value: JSON.stringify(template) });
      setStatus('Saved / Spremljeno');
    } catch (failure) {
      setStatus(failure_text(failure));
    }
  };

  const signature = text_of(template.signature);
  return (
    <section class="panel document-settings">
      <div class="panel-toolbar">
        <h2>{pick('Voucher setup', 'Postavke potvrde rezervacije')}</h2>
      </div>
      <form class="form-body" onSubmit={save}>
        <p class="subtle">{pick('One shared setup for vouchers and invoices.', 'Zajedničke postavke za potvrde rezervacija i račune.')}</p>
        <label>
          {pick('Additional document language (English is always included)', 'Dodatni jezik dokumenta (engleski je uvijek uključen)')}
          <select value={text_of(template.additionalLanguage)} onChange={(e) => set_key('additionalLanguage', e.currentTarget.value)}>
            <option value="">English only / Samo engleski</option>
            <option value="hr">Hrvatski</option>
          </select>
        </label>
        <div class="form-row">
          {template_fields.map((key) => (
            <label key={key}>
              {translate(key)}
              <input type="text" maxLength={500} value={text_of(template[key])} onInput={(e) => set_key(key, e.currentTarget.value)} />
            </label>
          ))}
        </div>
        <h3>{pick('Notes and payment terms', 'Napomene i uvjeti plaćanja')}</h3>
        {NOTES.filter(([key]) => croatian || !key.startsWith('Croatian')).map(([key, english, croatian_label]) => (
          <label key={key}>
            {pick(english, croatian_label)}
            <textarea rows={4} maxLength={10_000} value={text_of(template[key])} onInput={(e) => set_key(key, e.currentTarget.value)} />
          </label>
        ))}
        <p class="subtle">
          {pick('Payment-term variables are replaced for each reservation:', 'Varijable uvjeta plaćanja popunjavaju se za svaku rezervaciju:')}{' '}
          <code>{'{{advanceAmount}}, {{advanceDueDate}}, {{remainingBalance}}'}</code>
        </p>
        <label>
          {pick('Signature image (PNG or JPEG)', 'Slika potpisa (PNG ili JPEG)')}
          <input type="file" accept="image/png,image/jpeg" onChange={(e) => void choose_signature(e.currentTarget)} />
        </label>
        {signature !== '' && (
          <div class="signature-preview">
            <img src={signature} alt="Signature" />
            <button type="button" class="button" onClick={() => set_key('signature', '')}>
              {pick('Remove signature', 'Ukloni potpis')}
            </button>
          </div>
        )}
        <div>
          <button type="submit" class="button primary">
            Save template / Spremi predložak
          </button>
        </div>
        <p role="status" class="form-status">
          {status}
        </p>
      </form>
    </section>
  );
}
