// The Documents screen against the recording fake bridge: what it loads, shows and saves.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { default_payment_terms } from '../../src/documents/template';
import { image_bytes } from '../test_images';
import { FakeBridge, install_bridge, new_context, ok, rejected, serve_pages, watch_page_faults, type Envelope } from './support';
import { loaded } from './fixtures';

const served = serve_pages();

async function open_screen(stored: string | Envelope, options: { hr?: boolean } = {}) {
  const context = await new_context(served.browser);
  const fake = new FakeBridge()
    .answer('load_data', ok(loaded([], [])))
    .answer('template_load', typeof stored === 'string' ? ok(stored) : stored)
    .answer('template_save', ok(null));
  await install_bridge(context, (message) => fake.handle(message));
  if (options.hr) await context.addInitScript(() => localStorage.setItem('keyfold-language', 'hr'));
  const page = await context.newPage();
  const faults = watch_page_faults(page);
  await page.goto(served.site.url);
  await page.locator('.page-footer').waitFor();
  await page.locator('.sidebar button', { hasText: options.hr ? 'Dokumenti' : 'Documents' }).click();
  await page.locator('.document-settings').waitFor();
  return { context, page, fake, faults };
}

const field = (page: Page, label: string) => page.getByLabel(label, { exact: true });
const status = (page: Page) => page.locator('.document-settings [role=status]');
const saved_values = (fake: FakeBridge) => fake.calls.filter((c) => c.cmd === 'template_save').map((c) => c.args.value as string);

async function save(page: Page, fake: FakeBridge): Promise<string> {
  const before = fake.count('template_save');
  await page.getByRole('button', { name: 'Save template / Spremi predložak' }).click();
  await expect.poll(() => fake.count('template_save')).toBe(before + 1);
  return saved_values(fake).at(-1)!;
}

async function choose_file(page: Page, name: string, mimeType: string, buffer: Buffer) {
  await page.locator('.document-settings input[type=file]').setInputFiles({ name, mimeType, buffer });
}

describe('the Documents screen', () => {
  it('shows "{}" as empty boxes and default terms, and saves exactly the edited object', async () => {
    const { context, page, fake, faults } = await open_screen('{}');
    try {
      await expect.poll(() => field(page, 'Payment terms in English').inputValue()).toBe(default_payment_terms.english);
      expect(await page.locator('select').nth(1).inputValue()).toBe('');
      expect(await page.locator('select').nth(1).locator('option:checked').textContent()).toBe('English only / Samo engleski');
      expect(await field(page, 'Owner name').inputValue()).toBe('');
      expect(await page.getByLabel('Payment terms in Croatian').count()).toBe(0);
      expect(await page.locator('.document-settings code').textContent()).toBe('{{advanceAmount}}, {{advanceDueDate}}, {{remainingBalance}}');
      await page.locator('select').nth(1).selectOption('hr');
      expect(await field(page, 'Payment terms in Croatian').inputValue()).toBe(default_payment_terms.croatian);
      await field(page, 'Owner name').fill('  Ivo  ');
      await field(page, 'Note in Croatian').fill('Bok');
      const text = await save(page, fake);
      expect(text).toBe(
        JSON.stringify({
          additionalLanguage: 'hr',
          'English note': '',
          'Croatian note': 'Bok',
          'English payment terms': default_payment_terms.english,
          'Croatian payment terms': default_payment_terms.croatian,
          'Owner name': '  Ivo  ',
        }),
      );
      expect(await status(page).textContent()).toBe('Saved / Spremljeno');
      expect(faults).toStrictEqual([]);
    } finally {
      await context.close();
    }
  });

  it('reads legacy keys and saves them back; an empty stored language stays empty', async () => {
    const { context, page, fake } = await open_screen(JSON.stringify({ language: 'hr', 'Voucher note': 'Old note', extra: { a: 1 } }));
    try {
      await expect.poll(() => field(page, 'Note in English').inputValue()).toBe('Old note');
      expect(await page.locator('select').nth(1).inputValue()).toBe('hr');
      const stored = JSON.parse(await save(page, fake));
      expect(stored).toMatchObject({ language: 'hr', 'Voucher note': 'Old note', extra: { a: 1 }, additionalLanguage: 'hr', 'English note': 'Old note' });
    } finally {
      await context.close();
    }
    const second = await open_screen(JSON.stringify({ language: 'hr', additionalLanguage: '', 'English payment terms': '' }));
    try {
      await expect.poll(() => second.page.locator('select').nth(1).inputValue()).toBe('');
      expect(await field(second.page, 'Payment terms in English').inputValue()).toBe('');
    } finally {
      await second.context.close();
    }
  });

  it('hides the Croatian boxes for English only but keeps and saves their texts', async () => {
    const { context, page, fake } = await open_screen(JSON.stringify({ additionalLanguage: 'hr', 'Croatian note': 'Hvala', 'Croatian payment terms': 'Uvjeti' }));
    try {
      await expect.poll(() => field(page, 'Note in Croatian').inputValue()).toBe('Hvala');
      await page.locator('select').nth(1).selectOption('');
      expect(await page.getByLabel('Note in Croatian').count()).toBe(0);
      expect(JSON.parse(await save(page, fake))).toMatchObject({ additionalLanguage: '', 'Croatian note': 'Hvala', 'Croatian payment terms': 'Uvjeti' });
      await page.locator('select').nth(1).selectOption('hr');
      expect(await field(page, 'Note in Croatian').inputValue()).toBe('Hvala');
    } finally {
      await context.close();
    }
  });

  it('takes a signature of 2,000,000 bytes, refuses 2,000,001, an undecodable image and a GIF; removes and saves', async () => {
    const { context, page, fake, faults } = await open_screen('{}');
    try {
      await expect.poll(() => field(page, 'Payment terms in English').inputValue()).not.toBe('');
      // Bytes after the end chunk are ignored by decoders: a valid PNG of any size.
      const png = image_bytes('png', 40, 20);
      const padded = (size: number) => Buffer.concat([png, Buffer.alloc(size - png.length)]);
      await choose_file(page, 'big.png', 'image/png', padded(2_000_001));
      await expect.poll(() => status(page).textContent()).toBe('Maximum image size is 2 MB.');
      expect(await page.getByAltText('Signature').count()).toBe(0);

      await choose_file(page, 'exact.png', 'image/png', padded(2_000_000));
      await page.getByAltText('Signature').waitFor();
      // The status line keeps what it showed.
      expect(await status(page).textContent()).toBe('Maximum image size is 2 MB.');
      const stored = JSON.parse(await save(page, fake));
      expect(stored.signature).toBe(`data:image/png;base64,${padded(2_000_000).toString('base64')}`);

      for (const [name, type, bytes] of [
        ['broken.png', 'image/png', Buffer.concat([png.subarray(0, 30), Buffer.from('not an image at all')])],
        ['moving.gif', 'image/gif', image_bytes('gif', 4, 4)],
        ['named.png', 'image/png', image_bytes('gif', 4, 4)],
      ] as const) {
        await choose_file(page, 'big.png', 'image/png', padded(2_000_001));
        await expect.poll(() => status(page).textContent()).toBe('Maximum image size is 2 MB.');
        await choose_file(page, name, type, bytes);
        await expect.poll(() => status(page).textContent()).toBe('Invalid image.');
      }
      // A JPEG under a PNG name is stored as what its bytes are.
      const jpeg = image_bytes('jpeg', 30, 10);
      await choose_file(page, 'photo.png', 'image/png', jpeg);
      await expect.poll(async () => JSON.parse(await save(page, fake)).signature).toBe(`data:image/jpeg;base64,${jpeg.toString('base64')}`);

      await page.getByRole('button', { name: 'Remove signature' }).click();
      expect(await page.getByAltText('Signature').count()).toBe(0);
      expect(JSON.parse(await save(page, fake)).signature).toBe('');
      expect(faults).toStrictEqual([]);
    } finally {
      await context.close();
    }
  });

  it('shows rejections unchanged and draws Croatian labels', async () => {
    const { context, page, fake } = await open_screen(rejected('Database is unavailable. Restart Keyfold.'), { hr: true });
    try {
      await expect.poll(() => status(page).textContent()).toBe('Database is unavailable. Restart Keyfold.');
      expect(await page.locator('.document-settings h2').textContent()).toBe('Postavke potvrde rezervacije');
      for (const label of ['Naziv objekta / tvrtke', 'Adresa objekta', 'Ime vlasnika', 'Porezni broj / OIB', 'Telefon', 'E-pošta', 'Web-stranica', 'Naziv banke', 'IBAN', 'SWIFT', 'Map link']) {
        expect(await page.getByLabel(label, { exact: true }).count()).toBe(1);
      }
      fake.answer('template_save', rejected('no such table: document_settings'));
      await page.getByLabel('Ime vlasnika', { exact: true }).fill('Ivo');
      await page.getByLabel('Ime vlasnika', { exact: true }).press('Enter');
      await expect.poll(() => status(page).textContent()).toBe('no such table: document_settings');
      expect(await page.getByLabel('Ime vlasnika', { exact: true }).inputValue()).toBe('Ivo');
    } finally {
      await context.close();
    }
  });
});
