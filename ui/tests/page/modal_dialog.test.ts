// ModalDialog in Chromium's native <dialog>: it never closes itself, Escape only asks the
// owner and does nothing while busy, also where Chromium closes a dialog on a repeated Escape.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { build_harness } from './harness';
import { new_context, serve_pages } from './support';

const served = serve_pages(build_harness);

async function open_harness(): Promise<Page> {
  const context = await new_context(served.browser);
  const page = await context.newPage();
  await page.goto(served.site.url);
  await page.getByRole('dialog', { name: 'Harness' }).waitFor();
  return page;
}

const state = (page: Page) =>
  page.evaluate(() => {
    const dialog = document.querySelector('dialog');
    const harness = (window as unknown as { harness: { closes: number } }).harness;
    return { present: dialog !== null, modal: dialog?.matches(':modal') ?? false, closes: harness.closes };
  });

describe('ModalDialog', () => {
  it('opens as a modal and closes once through onClose on Escape', async () => {
    const page = await open_harness();
    try {
      expect(await state(page)).toEqual({ present: true, modal: true, closes: 0 });
      await page.keyboard.press('Escape');
      await page.getByText('closed').waitFor();
      expect(await state(page)).toEqual({ present: false, modal: false, closes: 1 });
    } finally {
      await page.context().close();
    }
  });

  it('ignores Escape while busy, however often it is pressed, and disables its close button', async () => {
    const page = await open_harness();
    try {
      await page.evaluate(() => (window as unknown as { harness: { setBusy: (b: boolean) => void } }).harness.setBusy(true));
      await expect.poll(() => page.getByRole('button', { name: 'Close dialog' }).isDisabled()).toBe(true);
      for (let i = 0; i < 4; i += 1) {
        await page.keyboard.press('Escape');
        await page.waitForTimeout(50);
        expect(await state(page)).toEqual({ present: true, modal: true, closes: 0 });
      }
      await page.getByLabel('Field').fill('typed');
      await page.keyboard.press('Escape');
      await page.keyboard.press('Escape');
      await page.waitForTimeout(50);
      expect(await state(page)).toEqual({ present: true, modal: true, closes: 0 });
      expect(await page.getByLabel('Field').inputValue()).toBe('typed');

      await page.evaluate(() => (window as unknown as { harness: { setBusy: (b: boolean) => void } }).harness.setBusy(false));
      await expect.poll(() => page.getByRole('button', { name: 'Close dialog' }).isDisabled()).toBe(false);
      await page.keyboard.press('Escape');
      await page.getByText('closed').waitFor();
      expect((await state(page)).closes).toBe(1);
    } finally {
      await page.context().close();
    }
  });

  it('stays open, and modal, while its owner keeps it, asking once per Escape', async () => {
    const page = await open_harness();
    try {
      await page.evaluate(() => (window as unknown as { harness: { setKeep: (k: boolean) => void } }).harness.setKeep(true));
      for (let i = 1; i <= 4; i += 1) {
        await page.keyboard.press('Escape');
        await page.waitForTimeout(50);
        expect(await state(page)).toEqual({ present: true, modal: true, closes: i });
      }
      await page.getByRole('button', { name: 'Close dialog' }).click();
      expect(await state(page)).toEqual({ present: true, modal: true, closes: 5 });
      // Removing it is the owner's way of closing it.
      await page.evaluate(() => (window as unknown as { harness: { setOpen: (o: boolean) => void } }).harness.setOpen(false));
      await page.getByText('closed').waitFor();
      expect(await page.evaluate(() => document.querySelector('dialog'))).toBeNull();
    } finally {
      await page.context().close();
    }
  });
});
