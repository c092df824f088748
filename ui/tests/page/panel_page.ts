// The guest-documents panel on its harness page, for the tests that drive it.
import { expect } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import type { Booking } from '../../src/records';
import { install_bridge, new_context, watch_page_faults, type BridgeHandler, type ServedPages } from './support';

/** A page showing the panel for `booking`, its bridge answered by `handle`. */
export async function open_panel(served: ServedPages, handle: BridgeHandler, booking: Booking, now?: Date) {
  const context: BrowserContext = await new_context(served.browser);
  await install_bridge(context, handle);
  await context.addInitScript((input) => {
    (window as unknown as { panelInput: unknown }).panelInput = input;
  }, { booking, apartment: 'Sea View' });
  const page = await context.newPage();
  const faults = watch_page_faults(page);
  if (now) await page.clock.setFixedTime(now);
  await page.goto(`${served.site.url}documents.html`);
  await page.locator('.guest-documents').waitFor();
  return { context, page, faults };
}

export const panel_status = (page: Page) => page.locator('.guest-documents [role=status]');

/** Presses a button, waits until the run has ended and gives the status line. */
export async function press(page: Page, name: string): Promise<string> {
  await page.getByRole('button', { name }).click();
  // Rendering embeds the whole font: give a busy machine time.
  await expect.poll(() => page.locator('.guest-documents button:disabled').count(), { timeout: 60_000 }).toBe(0);
  return (await panel_status(page).textContent()) ?? '';
}
