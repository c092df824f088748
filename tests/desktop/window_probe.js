// Reads the Keyfold page as the window shows it. keyfold-window-probe runs this file as the body
// of an async function in a script world of its own (the page's globals are out of reach, the
// document is shared), with the argument `phase`; the answer is JSON text.
//
//   "calendar"  waits until the loaded data is drawn, then reads the Calendar screen
//   "about"     opens the About dialog, reads it and closes it again
//   "booking-open"  opens a new reservation from a free day cell and types the guest's name
//   "booking-save"  saves it and waits until the calendar shows the new stay
//   "croatian"  switches the language to Croatian and reads the screen again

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

if (phase === 'croatian') {
  const before = text_of(document.querySelector('.page-heading h1'));
  const language = document.querySelector('.topbar select[aria-label="Language"]');
  language.value = 'hr';
  language.dispatchEvent(new Event('change', { bubbles: true }));
  await wait_for('the Croatian heading', () => text_of(document.querySelector('.page-heading h1')) !== before);
  await drawn();
  return JSON.stringify({ ...read_screen(), storedLanguage: localStorage.getItem('keyfold-language') });
}

throw new Error(`unknown phase ${phase}`);
