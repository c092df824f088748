// Reads the Keyfold page as the window shows it. keyfold-window-probe runs this file as the body
// of an async function in a script world of its own (the page's globals are out of reach, the
// document is shared), with the arguments `phase` and `backupFolder`; the answer is JSON text.
//
//   "calendar"         waits until the loaded data is drawn, then reads the Calendar screen
//   "about"            opens the About dialog, reads it and closes it again
//   "croatian"         switches the language to Croatian and reads the screen again
//   "backup-settings"  switches back to English and stores `backupFolder` as the automatic
//                      backup's folder (the probe then reloads the page, which reads it)
//   "backup"           opens Backup & Restore and reads it once the automatic backup has run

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

if (phase === 'croatian') {
  const before = text_of(document.querySelector('.page-heading h1'));
  const language = document.querySelector('.topbar select[aria-label="Language"]');
  language.value = 'hr';
  language.dispatchEvent(new Event('change', { bubbles: true }));
  await wait_for('the Croatian heading', () => text_of(document.querySelector('.page-heading h1')) !== before);
  await drawn();
  return JSON.stringify({ ...read_screen(), storedLanguage: localStorage.getItem('keyfold-language') });
}

if (phase === 'backup-settings') {
  if (!backupFolder) throw new Error('the probe was given no automatic backup folder');
  const language = document.querySelector('.topbar select[aria-label="Language"]');
  language.value = 'en';
  language.dispatchEvent(new Event('change', { bubbles: true }));
  // As a chosen folder leaves it: no backup yet, so the next start backs up at once.
  localStorage.setItem('keyfold.autoBackup', JSON.stringify({ folder: backupFolder, lastSuccess: 0, lastPath: '', error: '' }));
  return JSON.stringify({ stored: localStorage.getItem('keyfold.autoBackup') });
}

if (phase === 'backup') {
  await wait_for('the loaded data', () => document.querySelector('.stats-grid, .error-state'));
  const item = Array.from(document.querySelectorAll('.nav-item')).find((button) => text_of(button) === 'Backup & Restore');
  item.click();
  const panel = await wait_for('the Backup & Restore screen', () => document.querySelector('.backup-panel'));
  // The scheduler's first check found no success yet and backed up into the folder.
  await wait_for('the last backup', () => panel.querySelector('.backup-last-success, .backup-error'));
  await drawn();
  return JSON.stringify({
    heading: text_of(document.querySelector('.page-heading h1')),
    folder: text_of(panel.querySelector('.backup-folder')),
    lastSuccess: text_of(panel.querySelector('.backup-last-success')),
    error: text_of(panel.querySelector('.backup-error')),
    buttons: texts('.backup-panel button'),
    settings: JSON.parse(localStorage.getItem('keyfold.autoBackup')),
    panel: painted(panel),
    text: panel.innerText,
  });
}

throw new Error(`unknown phase ${phase}`);
