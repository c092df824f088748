// Reads the Keyfold page as the window shows it. keyfold-window-probe runs this file as the body
// of an async function in a script world of its own (the page's globals are out of reach, the
// document is shared), with the argument `phase`; the answer is JSON text. The test puts the
// page tests' read_dialog_layout (ui/tests/dialog_layout.js) before it.
//
//   "calendar"  waits until the loaded data is drawn, then reads the Calendar screen
//   "about"     opens the About dialog, reads it and closes it again
//   "booking-open"  opens a new reservation from a free day cell and types the guest's name
//   "booking-save"  saves it and waits until the calendar shows the new stay
//   "dialog-<language>-<width>"  once the window has that width, opens Ana's saved reservation
//                   and reads the dialog's layout; then focuses each of its text fields and
//                   reads whether it shows whole, and where the footer's buttons lie with the
//                   reservation marked cancelled; then puts the dialog back as it opened
//   "refusal-<language>-<width>"  moves the stay to the apartment the whole month is booked in,
//                   saves, and reads the layout once the core's refusal shows (nothing is stored)
//   "croatian"  switches the language to Croatian and reads the screen again
//   "pricing-ask"   opens the Pricing screen and asks to delete its period (in Croatian)
//   "pricing-kept"  reads the screen after the question was cancelled; switches back to English
//                   and asks again
//   "pricing-gone"  waits until the accepted deletion has reloaded the screen
//   "voucher-open"  opens Ana's saved reservation and enters its deposit due date
//   "voucher-save"  saves its voucher through the documents panel (the save dialog is scripted),
//                   pressing Escape and Close while the run is busy
//   "backup"        opens Backup & Restore, chooses the folder (scripted) and waits for the
//                   automatic backup that follows at once
//
// A confirm() blocks the page until it is answered, so the phases that ask press their button
// after answering; the probe then finds and answers the native question.

const text_of = (element) => (element ? element.textContent.trim() : null);
const texts = (selector) => Array.from(document.querySelectorAll(selector), (element) => element.textContent.trim());
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Two frames: the last change has been laid out and handed to the compositor.
const drawn = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));

async function wait_for(what, condition, limit_ms = 60000) {
  const start = performance.now();
  for (;;) {
    const value = condition();
    if (value) return value;
    if (performance.now() - start > limit_ms) {
      const shown = document.body ? document.body.innerText.slice(0, 600) : '(no body)';
      throw new Error(`the page never showed ${what}; it shows: ${shown}`);
    }
    await pause(100);
  }
}

// Where an element sits in the view and the colour its own ground is painted in.
function painted(element) {
  if (!element) return null;
  const box = element.getBoundingClientRect();
  return {
    box: { left: box.left, top: box.top, width: box.width, height: box.height },
    background: getComputedStyle(element).backgroundColor,
  };
}

function read_screen() {
  return {
    language: document.documentElement.lang,
    heading: text_of(document.querySelector('.page-heading h1')),
    breadcrumb: text_of(document.querySelector('.breadcrumb strong')),
    month: text_of(document.querySelector('.month-controls h2')),
    gridApartments: texts('.calendar-grid .apartment-cell strong'),
    stayBlocks: Array.from(document.querySelectorAll('.calendar-grid .booking-block'), (block) => ({
      guest: text_of(block.querySelector('strong')),
      ...painted(block),
    })),
    arrivals: texts('.arrival-card .arrival-info strong'),
    error: text_of(document.querySelector('.error-state')),
    text: document.body.innerText,
  };
}

if (phase === 'calendar') {
  // The statistics are drawn only once load_data has answered; an error state ends the wait too.
  await wait_for('the loaded data', () => document.querySelector('.stats-grid, .error-state'));
  await drawn();
  return JSON.stringify({
    ...read_screen(),
    viewport: { width: window.innerWidth, height: window.innerHeight, pixelRatio: window.devicePixelRatio },
    sidebar: painted(document.querySelector('.sidebar')),
    brandTile: painted(document.querySelector('.brand-icon')),
    // The grid scrolls sideways: what lies outside this box is not on the screen.
    calendarScroll: painted(document.querySelector('.calendar-scroll')),
  });
}

if (phase === 'about') {
  document.querySelector('.about-button').click();
  const dialog = await wait_for('the About dialog', () => document.querySelector('dialog.modal[open]'));
  await drawn();
  const answer = {
    title: text_of(dialog.querySelector('#modal-title')),
    databasePath: text_of(dialog.querySelector('.database-path')),
    text: dialog.innerText,
  };
  dialog.querySelector('button[aria-label="Close dialog"]').click();
  await wait_for('the About dialog closed', () => !document.querySelector('dialog.modal'));
  return JSON.stringify(answer);
}

// A day of the shown month on which `apartment` is free for the three nights a new stay takes:
// three days after today, or the month's first day when that lies in the next month.
function free_day_cell(apartment) {
  const today = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  const later = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 3);
  const day = later.getMonth() === today.getMonth() ? later : new Date(today.getFullYear(), today.getMonth(), 1);
  const date = `${day.getFullYear()}-${pad(day.getMonth() + 1)}-${pad(day.getDate())}`;
  return { date, cell: document.querySelector(`.day-cell[aria-label="New reservation in ${apartment} on ${date}"]`) };
}

// Types into a field as the user does: the value, then the input event the page listens to.
function type_into(field, text) {
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

if (phase === 'booking-open') {
  const { date, cell } = free_day_cell('Kuća Lavanda');
  if (!cell) throw new Error(`no free day cell for ${date}`);
  cell.click();
  const dialog = await wait_for('the booking dialog', () => document.querySelector('dialog.modal[open]:has(form)'));
  const guest = Array.from(dialog.querySelectorAll('label')).find((label) => label.firstChild.textContent === 'Guest name').querySelector('input');
  type_into(guest, 'Window Booking');
  await wait_for('the typed guest', () => guest.value === 'Window Booking');
  await drawn();
  return JSON.stringify({
    title: text_of(dialog.querySelector('#modal-title')),
    arrival: date,
    fields: Array.from(dialog.querySelectorAll('input[type=date], input[type=text]'), (input) => input.value),
    payment: text_of(dialog.querySelector('.payment-summary')),
    dialog: painted(dialog),
  });
}

if (phase === 'booking-save') {
  const dialog = document.querySelector('dialog.modal[open]');
  dialog.querySelector('button[type=submit]').click();
  await wait_for('the saved reservation', () => !document.querySelector('dialog.modal') || document.querySelector('.form-error'));
  const refusal = text_of(document.querySelector('.form-error'));
  if (refusal) throw new Error(`the core refused the reservation: ${refusal}`);
  await wait_for('the new stay in the calendar', () => texts('.calendar-grid .booking-block strong').includes('Window Booking'));
  await drawn();
  return JSON.stringify({ ...read_screen(), toast: text_of(document.querySelector('.toast')) });
}

// Closes the dialog a phase before this one left open.
async function close_open_dialog() {
  const dialog = document.querySelector('dialog.modal[open]');
  if (!dialog) return;
  dialog.querySelector('button[aria-label="Close dialog"]').click();
  await wait_for('the dialog closed', () => !document.querySelector('dialog.modal'));
}

const stay_block = (guest) =>
  Array.from(document.querySelectorAll('.calendar-grid .booking-block')).find((block) => text_of(block.querySelector('strong')) === guest);

// Each text field of the dialog's body focused as Tab would: whether it, its focus ring and its
// label show whole between the header and the footer.
async function focused_fields(dialog) {
  const body = dialog.querySelector('.modal-body');
  const fields = Array.from(body.querySelectorAll('input:not([type=checkbox]), select, textarea')).filter((field) => !field.disabled);
  const hidden = [];
  for (const field of fields) {
    field.focus();
    await drawn();
    const area = body.getBoundingClientRect();
    const top = area.top + body.clientTop;
    const bottom = top + body.clientHeight;
    const style = getComputedStyle(field);
    const ring = style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth) + Math.max(0, parseFloat(style.outlineOffset));
    const box = field.getBoundingClientRect();
    const label = field.closest('label') ? field.closest('label').getBoundingClientRect() : box;
    const whole = box.top - ring >= top - 0.5 && box.bottom + ring <= bottom + 0.5 && label.top >= top - 0.5 && label.bottom <= bottom + 0.5;
    if (!whole) hidden.push(field.closest('label') ? field.closest('label').firstChild.textContent : field.name);
  }
  document.activeElement.blur();
  body.scrollTop = 0;
  return { count: fields.length, hidden };
}

// The footer's buttons, their labels and boxes.
const footer_buttons = (dialog) =>
  Array.from(dialog.querySelectorAll('.modal-footer button'), (button) => {
    const { left, top, width, height } = button.getBoundingClientRect();
    return { label: text_of(button), box: { left, top, width, height } };
  });

// The footer as opened and with the reservation marked cancelled (a longer submit label); the
// mark is taken off again.
async function footer_places(dialog) {
  const opened = footer_buttons(dialog);
  const cancelled = dialog.querySelector('.cancellation input[type=checkbox]');
  cancelled.click();
  await wait_for('the longer submit label', () => footer_buttons(dialog)[1].label !== opened[1].label);
  await drawn();
  const marked = footer_buttons(dialog);
  cancelled.click();
  await wait_for('the submit label back', () => footer_buttons(dialog)[1].label === opened[1].label);
  return { opened, marked };
}

const dialog_phase = /^(dialog|refusal)-(en|hr)-(\d+)$/.exec(phase);
if (dialog_phase) {
  const [, step, language, width] = dialog_phase;
  if (step === 'dialog') {
    await close_open_dialog();
    await wait_for(`a window ${width} px wide`, () => window.innerWidth === Number(width));
    if (document.documentElement.lang !== language) throw new Error(`the page is in ${document.documentElement.lang}, not ${language}`);
    const block = await wait_for("Ana's stay", () => stay_block('Ana Kovačić'));
    block.click();
    const dialog = await wait_for('the booking dialog', () => document.querySelector('dialog.modal[open]:has(form)'));
    await wait_for('the documents panel', () => dialog.querySelector('.guest-documents'));
    await drawn();
    const opened = { language: document.documentElement.lang, title: text_of(dialog.querySelector('#modal-title')), ...read_dialog_layout() };
    const focus = await focused_fields(dialog);
    const footer = await footer_places(dialog);
    await drawn();
    return JSON.stringify({ ...opened, focus, footerPlaces: footer });
  } else {
    const dialog = document.querySelector('dialog.modal[open]');
    const apartment = dialog.querySelector('form select');
    apartment.value = Array.from(apartment.options).find((option) => option.text === 'Terrace Suite').value;
    apartment.dispatchEvent(new Event('change', { bubbles: true }));
    // The save sends the form as last drawn.
    await drawn();
    dialog.querySelector('button[type=submit]').click();
    await wait_for('the refusal', () => dialog.querySelector('.form-error') || !dialog.isConnected);
    if (!dialog.isConnected) throw new Error('the core saved the stay instead of refusing it');
  }
  await drawn();
  return JSON.stringify({
    language: document.documentElement.lang,
    title: text_of(document.querySelector('dialog.modal[open] #modal-title')),
    ...read_dialog_layout(),
  });
}

if (phase === 'croatian') {
  await close_open_dialog();
  const before = text_of(document.querySelector('.page-heading h1'));
  const language = document.querySelector('.topbar select[aria-label="Language"]');
  language.value = 'hr';
  language.dispatchEvent(new Event('change', { bubbles: true }));
  await wait_for('the Croatian heading', () => text_of(document.querySelector('.page-heading h1')) !== before);
  await drawn();
  return JSON.stringify({ ...read_screen(), storedLanguage: localStorage.getItem('keyfold-language') });
}

function choose_screen(...names) {
  const item = Array.from(document.querySelectorAll('.nav-item')).find((button) => names.includes(text_of(button.querySelector('span:not(.nav-count)'))));
  if (!item) throw new Error(`no navigation item ${names.join(' / ')}`);
  item.click();
}

const button_named = (root, name) => Array.from(root.querySelectorAll('button')).find((button) => text_of(button) === name);
const period_rows = () => texts('.pricing-screen tbody tr td:first-child');

// Presses the period's delete button once this phase has answered.
function ask_to_delete(name) {
  const button = button_named(document.querySelector('.pricing-screen tbody'), name);
  if (!button) throw new Error(`no ${name} button`);
  setTimeout(() => button.click(), 200);
}

function set_language(language) {
  const select = document.querySelector('.topbar select[aria-label="Language"], .topbar select');
  select.value = language;
  select.dispatchEvent(new Event('change', { bubbles: true }));
}

if (phase === 'pricing-ask') {
  await close_open_dialog();
  choose_screen('Pricing', 'Cjenik');
  await wait_for('the price list', () => period_rows().length > 0);
  await drawn();
  const rows = period_rows();
  ask_to_delete('Izbriši');
  return JSON.stringify({ language: document.documentElement.lang, rows });
}

if (phase === 'pricing-kept') {
  // A cancelled question sends nothing: give a wrongly sent deletion time to show.
  await pause(1000);
  const rows = period_rows();
  set_language('en');
  await wait_for('the English screen', () => document.documentElement.lang === 'en' && button_named(document.querySelector('.pricing-screen tbody'), 'Delete'));
  await drawn();
  ask_to_delete('Delete');
  return JSON.stringify({ rows, error: text_of(document.querySelector('.pricing-screen .form-error')) });
}

if (phase === 'pricing-gone') {
  await wait_for('the period deleted', () => period_rows().length === 0 || document.querySelector('.pricing-screen .form-error'));
  await drawn();
  return JSON.stringify({ rows: period_rows(), error: text_of(document.querySelector('.pricing-screen .form-error')) });
}

if (phase === 'voucher-open') {
  choose_screen('Calendar');
  const block = await wait_for("Ana's stay", () => Array.from(document.querySelectorAll('.calendar-grid .booking-block')).find((b) => text_of(b.querySelector('strong')) === 'Ana Kovačić'));
  block.click();
  const dialog = await wait_for('the booking dialog', () => document.querySelector('dialog.modal[open]:has(form)'));
  const panel = await wait_for('the documents panel', () => dialog.querySelector('.guest-documents'));
  const due = panel.querySelector('input[type=date]');
  type_into(due, new Date().toISOString().slice(0, 10));
  await wait_for('the typed due date', () => due.value !== '');
  await drawn();
  return JSON.stringify({
    title: text_of(dialog.querySelector('#modal-title')),
    heading: text_of(panel.querySelector('h3')),
    panelBeforeForm: panel.nextElementSibling === dialog.querySelector('form'),
    buttons: Array.from(panel.querySelectorAll('button'), (button) => text_of(button)),
  });
}

if (phase === 'voucher-save') {
  const panel = document.querySelector('dialog.modal[open] .guest-documents');
  button_named(panel, 'Save voucher PDF').click();
  const status = panel.querySelector('[role=status]');
  // While the run is busy the dialog waits, as it does during a save. The run can be quick: the
  // page is read as soon as it has drawn the click, without waiting for a frame.
  const dialog = document.querySelector('dialog.modal[open]');
  const close = button_named(dialog.querySelector('.modal-footer'), 'Close');
  await pause(0);
  const busy = !!panel.querySelector('button:disabled');
  const closeDisabled = close.disabled;
  document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  close.click();
  await pause(0);
  const whileBusy = { open: dialog.isConnected && dialog.open, closeDisabled, busy };
  // Rendering embeds the whole font: slow on a busy machine.
  await wait_for('the issued voucher', () => text_of(status) !== '' && !panel.querySelector('button:disabled'), 240000);
  const answer = { status: text_of(status), dialogOpen: !!document.querySelector('dialog.modal[open]'), whileBusy };
  document.querySelector('dialog.modal[open] button[aria-label="Close dialog"]').click();
  await wait_for('the dialog closed', () => !document.querySelector('dialog.modal'));
  return JSON.stringify(answer);
}

if (phase === 'backup') {
  choose_screen('Backup & Restore');
  const panel = await wait_for('the Backup & Restore screen', () => document.querySelector('.backup-panel'));
  button_named(panel, 'Choose folder').click();
  // Choosing a folder backs up into it at once.
  await wait_for('the last backup', () => panel.querySelector('.backup-last-success, .backup-error'));
  await wait_for('the backup finished', () => !panel.querySelector('.backup-auto-progress'));
  await drawn();
  return JSON.stringify({
    heading: text_of(document.querySelector('.page-heading h1')),
    folder: text_of(panel.querySelector('.backup-folder')),
    lastSuccess: text_of(panel.querySelector('.backup-last-success')),
    error: text_of(panel.querySelector('.backup-error')),
    buttons: Array.from(panel.querySelectorAll('button'), (button) => text_of(button)),
    settings: JSON.parse(localStorage.getItem('keyfold.autoBackup')),
    panel: painted(panel),
    folderLine: painted(panel.querySelector('.backup-folder')),
  });
}

throw new Error(`unknown phase ${phase}`);
