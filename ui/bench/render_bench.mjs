// Render benchmark (not run by CI): with 10,000 reservations over 30 apartments, in headless
// Chromium against the production build, the time from load_data's reply to a drawn Calendar
// month and Reservations screen, from a click on a stay to its dialog drawn, and from "Save" to
// the reloaded Calendar drawn, and from "All years" chosen to the list drawn (a long list draws
// the rows near the viewport); beside them the floor the Calendar is held to: JSON.parse of the
// same reply plus the same month drawn with no reservations. "Drawn" is the page's frame made
// (the task after its animation frame); the compositor's drawing of it on screen is not timed.
//
// Usage: npm run build && npm run bench
//   ROUNDS=n         rounds (default 9); every round measures every build once
//   BUILDS=a,b       built folders measured side by side, rounds interleaved (default ui/dist)
//   PROFILE=prefix   writes prefix-<n>.cpuprofile (JavaScript samples) and prefix-<n>.trace.json
//                    (the renderer's timeline, for the Performance panel) of build n's first
//                    round, from the first reload on
import { createServer } from 'node:http';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const DEFAULT_DIST = fileURLToPath(new URL('../dist', import.meta.url));
const BUILDS = (process.env.BUILDS ?? DEFAULT_DIST).split(',').map((folder) => resolve(folder));
const ROUNDS = Number(process.env.ROUNDS ?? 9);
const PROFILE = process.env.PROFILE ?? '';
const APARTMENTS = 30;
const RESERVATIONS = 10_000;
// Dialogs opened and saved per round.
const EDITS = 3;

function pad(n) {
  return String(n).padStart(2, '0');
}

function date_text(ms) {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}

function build_data(reservations) {
  const colors = ['sage', 'blue', 'terracotta', 'lavender'];
  const apartments = Array.from({ length: APARTMENTS }, (_, i) => ({
    id: i + 1, name: `Apartment ${pad(i + 1)}`, adults: 4, children: 2, color: colors[i % 4],
    archived: false, defaultAdults: null, defaultChildren: null,
  }));
  const bookings = [];
  const day = 86_400_000;
  const per_apartment = Math.ceil(reservations / APARTMENTS);
  for (let a = 0; a < APARTMENTS && bookings.length < reservations; a += 1) {
    // About 3.6 years of back-to-back stays per apartment, from 18 months ago.
    const now = new Date();
    let start = Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - 18, 1) + a * day;
    for (let k = 0; k < per_apartment && bookings.length < reservations; k += 1) {
      const nights = 2 + ((a + k) % 4);
      bookings.push({
        id: bookings.length + 1, apartmentId: a + 1, guest: `Guest ${a}-${k}`, email: `guest${k}@example.com`,
        phone: '', country: 'HR', source: k % 3 ? 'Direct' : 'Booking.com',
        arrival: date_text(start), departure: date_text(start + nights * day), adults: 2, children: k % 2,
        totalCents: 10000 * nights, depositCents: 3000 * nights, depositPaid: k % 2 === 0, balancePaid: k % 5 === 0,
        currency: 'EUR', notes: '', cancelled: k % 17 === 0, pricingSnapshot: null,
      });
      start += (nights + 1) * day;
    }
  }
  bookings.sort((x, y) => (x.arrival < y.arrival ? -1 : x.arrival > y.arrival ? 1 : x.id - y.id));
  return { apartments, bookings, databasePath: '/tmp/keyfold.sqlite' };
}

const REPLIES = {
  full: JSON.stringify({ ok: true, value: build_data(RESERVATIONS) }),
  empty: JSON.stringify({ ok: true, value: build_data(0) }),
};

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function serve(root) {
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://x').pathname;
    const file = join(root, path === '/' ? 'index.html' : normalize(path).replace(/^\/+/, ''));
    if (!file.startsWith(root) || !existsSync(file)) return response.writeHead(404).end();
    const type = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' }[extname(file)] ?? 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type }).end(readFileSync(file));
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// The page's side of the bench: a command bridge that answers load_data with the reply text
// (fetched from Node once, then kept, so that no round trip to Node is ever timed) and
// save_booking by writing the reservation into that text, as the core would into its file.
// Messages and replies go as JSON text, as in the desktop shell, so the page's own parse of the
// reply is part of every draw. It notes for every load the time of a JSON.parse of the reply
// (the floor's parse, taken before the reply is handed over) and, once the next frame has been
// produced after the reply, the time it took to draw; and the time its own work took (the save,
// which is the core's work, and that extra parse), which is not the page's.
function page_bench(kind) {
  const bench = { text: null, parses: [], draws: [], waiters: [], own_ms: 0 };
  window.__bench = bench;
  bench.next_draw = () => new Promise((done) => bench.waiters.push(done));
  const save = (booking) => {
    const started = performance.now();
    const envelope = JSON.parse(bench.text);
    const bookings = envelope.value.bookings;
    bookings[bookings.findIndex((stored) => stored.id === booking.id)] = booking;
    bench.text = JSON.stringify(envelope);
    bench.own_ms += performance.now() - started;
    return JSON.stringify({ ok: true, value: booking.id });
  };
  window.webkit = {
    messageHandlers: {
      keyfold: {
        postMessage: async (message) => {
          const { cmd, args } = typeof message === 'string' ? JSON.parse(message) : message;
          if (cmd === 'save_booking') return save(args.booking);
          if (cmd !== 'load_data') return JSON.stringify({ ok: false, error: `${cmd} is not part of the benchmark` });
          bench.text ??= await window.__benchReply(kind);
          const started = performance.now();
          JSON.parse(bench.text);
          const replied = performance.now();
          bench.parses.push(replied - started);
          bench.own_ms += replied - started;
          requestAnimationFrame(() =>
            setTimeout(() => {
              const draw = { replied, drawn: performance.now() };
              bench.draws.push(draw);
              for (const done of bench.waiters.splice(0)) done(draw);
            }, 0),
          );
          return bench.text;
        },
      },
    },
  };
}

async function open_page(browser, url, kind) {
  const context = await browser.newContext({ locale: 'en-GB', timezoneId: 'Europe/Zagreb', viewport: { width: 1320, height: 860 } });
  await context.exposeBinding('__benchReply', (_source, which) => REPLIES[which]);
  await context.addInitScript(page_bench, kind);
  const page = await context.newPage();
  await page.goto(url);
  await page.locator('.calendar-grid').waitFor();
  await page.waitForFunction(() => window.__bench.draws.length === 1);
  return { context, page };
}

// A reload on window focus; resolves with the time from the reply to the drawn screen.
function focus_reload(page) {
  return page.evaluate(async () => {
    const drawn = window.__bench.next_draw();
    window.dispatchEvent(new Event('focus'));
    const { replied, drawn: at } = await drawn;
    return at - replied;
  });
}

// From the click on a stay in the Calendar to its dialog drawn (open, after the next frame).
function click_to_dialog(page, index) {
  return page.evaluate(
    (index) =>
      new Promise((done) => {
        const blocks = document.querySelectorAll('.booking-block');
        const block = blocks[(index * 7) % blocks.length];
        const observer = new MutationObserver(() => {
          if (!document.querySelector('dialog.modal[open]')) return;
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0));
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['open'] });
        const started = performance.now();
        block.click();
      }),
    index,
  );
}

// From the click on "Save" (after a note typed, so that the reply that follows differs) to the
// Calendar drawn after the reload that follows the save; the fake core's own work left out.
function save_to_reload(page) {
  return page.evaluate(async () => {
    const notes = document.querySelector('dialog.modal textarea');
    notes.value += `Edited at ${performance.now()}. `;
    notes.dispatchEvent(new Event('input', { bubbles: true }));
    // The click comes once the dialog and the note are on screen, as a person's would. Chromium's
    // software compositor takes some 150-300 ms to draw a frame under the dialog's blurred
    // backdrop, and the frames after it wait for that: a click sooner would be timed with the
    // drawing of the dialog itself. A frame is produced at the display's pace (about 17 ms)
    // again only once that is done; the first two or three come sooner, before the wait.
    const frame = () => new Promise((done) => requestAnimationFrame(() => done(performance.now())));
    const waited_since = performance.now();
    let last = await frame();
    for (let at_pace = 0; at_pace < 6 && last - waited_since < 3000; ) {
      const now = await frame();
      at_pace = now - last < 25 ? at_pace + 1 : 0;
      last = now;
    }
    await new Promise((done) => setTimeout(done, 0));
    const submit = document.querySelector('dialog.modal button[type=submit]');
    const drawn = window.__bench.next_draw();
    const own_ms = window.__bench.own_ms;
    const started = performance.now();
    submit.click();
    const { drawn: at } = await drawn;
    if (document.querySelector('dialog.modal')) throw new Error('the dialog is still open after the save');
    return at - started - (window.__bench.own_ms - own_ms);
  });
}

// From "All years" chosen on the Reservations screen to the list drawn.
function all_years(page) {
  return page.evaluate(
    () =>
      new Promise((done) => {
        const select = document.querySelector('select[aria-label="Arrival year"]');
        const started = performance.now();
        select.value = 'all';
        select.dispatchEvent(new Event('change', { bubbles: true }));
        requestAnimationFrame(() => setTimeout(() => done(performance.now() - started), 0));
      }),
  );
}

async function measure_floor(browser, url, figures) {
  const { context, page } = await open_page(browser, url, 'empty');
  try {
    const first = await page.evaluate(() => window.__bench.draws[0].drawn - window.__bench.draws[0].replied);
    figures.empty_first.push(first);
    figures.empty_reload.push(await focus_reload(page));
  } finally {
    await context.close();
  }
}

async function measure_full(browser, url, figures, profile_prefix) {
  const { context, page } = await open_page(browser, url, 'full');
  let profiler = null;
  try {
    const first = await page.evaluate(() => ({ parse: window.__bench.parses[0], draw: window.__bench.draws[0].drawn - window.__bench.draws[0].replied }));
    figures.parse.push(first.parse);
    figures.calendar_first.push(first.draw);
    if (profile_prefix) {
      profiler = await context.newCDPSession(page);
      await profiler.send('Profiler.enable');
      await profiler.send('Profiler.setSamplingInterval', { interval: 100 });
      await profiler.send('Profiler.start');
      await browser.startTracing(page, { path: `${profile_prefix}.trace.json`, categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
    }
    figures.calendar_reload.push(await focus_reload(page));
    for (let edit = 0; edit < EDITS; edit += 1) {
      figures.click_to_dialog.push(await click_to_dialog(page, edit));
      figures.save_to_reload.push(await save_to_reload(page));
    }

    await page.getByRole('button', { name: /^Reservations/ }).click();
    await page.locator('tbody tr').first().waitFor();
    figures.all_years.push(await all_years(page));
    // A long list draws only the rows near the viewport and the table counts them all; a build
    // from before that draws every row.
    await page.waitForFunction(
      () => Number(document.querySelector('table')?.getAttribute('aria-rowcount')) > 9000 || document.querySelectorAll('tbody tr').length > 9000,
    );
    figures.reservations.push(await focus_reload(page));
    figures.listed = await page.evaluate(() => document.querySelector('.nav-count')?.textContent ?? '');
    if (profiler) {
      await browser.stopTracing();
      const { profile } = await profiler.send('Profiler.stop');
      writeFileSync(`${profile_prefix}.cpuprofile`, JSON.stringify(profile));
      console.log(`profile written: ${profile_prefix}.cpuprofile, ${profile_prefix}.trace.json`);
    }
  } finally {
    await context.close();
  }
}

const FIGURES = [
  ['calendar_first', 'Calendar, first draw at start (reply to drawn month)'],
  ['calendar_reload', 'Calendar, reload on focus (reply to drawn month)'],
  ['click_to_dialog', 'click on a stay to its dialog drawn'],
  ['save_to_reload', '"Save" to the reloaded Calendar drawn'],
  ['reservations', 'Reservations screen, all years, reload on focus (reply to drawn)'],
  ['all_years', 'Reservations screen, "All years" chosen to drawn'],
  ['parse', 'JSON.parse of the reply'],
  ['empty_first', 'empty month, first draw at start'],
  ['empty_reload', 'empty month, reload on focus'],
];

function report(build, figures) {
  console.log(`\n${build} (reservations counted in the sidebar: ${figures.listed})`);
  for (const [key, name] of FIGURES) {
    const values = figures[key];
    console.log(`  ${name}: median ${median(values).toFixed(1)} ms (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, ${values.length} samples)`);
  }
  const parse = median(figures.parse);
  const floor_first = parse + median(figures.empty_first);
  const floor_reload = parse + median(figures.empty_reload);
  const ratio = (value, floor) => `${(value / floor).toFixed(2)}x`;
  console.log(`  floor for the first draw (parse + empty month): ${floor_first.toFixed(1)} ms; Calendar at ${ratio(median(figures.calendar_first), floor_first)} (goal: within 2x)`);
  console.log(`  floor for the reload (parse + empty month): ${floor_reload.toFixed(1)} ms; Calendar at ${ratio(median(figures.calendar_reload), floor_reload)} (goal: within 2x)`);
}

async function main() {
  for (const build of BUILDS) {
    if (!existsSync(join(build, 'index.html'))) throw new Error(`${build}/index.html is missing: build it first (npm run build)`);
  }
  const sites = [];
  for (const build of BUILDS) sites.push(await serve(build));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const figures = BUILDS.map(() => Object.fromEntries(FIGURES.map(([key]) => [key, []])));
  const load_before = loadavg();
  try {
    for (let round = 0; round < ROUNDS; round += 1) {
      // Interleaved, and in turn first, so that a change of load falls on every build alike.
      for (let k = 0; k < BUILDS.length; k += 1) {
        const b = (round + k) % BUILDS.length;
        await measure_floor(browser, sites[b].url, figures[b]);
        await measure_full(browser, sites[b].url, figures[b], PROFILE && round === 0 ? `${PROFILE}-${b}` : '');
      }
    }
  } finally {
    await browser.close();
    for (const { server } of sites) server.close();
  }
  const load_after = loadavg();
  const load = (values) => values.map((v) => v.toFixed(1)).join(' ');
  console.log(`${RESERVATIONS} reservations over ${APARTMENTS} apartments, ${ROUNDS} rounds, ${EDITS} dialogs a round`);
  console.log(`load average (1, 5, 15 min): ${load(load_before)} before, ${load(load_after)} after`);
  BUILDS.forEach((build, b) => report(build, figures[b]));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
