// Render benchmark (not run by CI): time from load_data's reply to a drawn Calendar month and
// a drawn Reservations screen, with 10,000 reservations over 30 apartments, in headless
// Chromium against the production build. Usage: npm run build && npm run bench
import { createServer } from 'node:http';
import { existsSync, readFileSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const DIST = fileURLToPath(new URL('../dist', import.meta.url));
const ROUNDS = Number(process.env.ROUNDS ?? 9);
const APARTMENTS = 30;
const RESERVATIONS = 10_000;

function pad(n) {
  return String(n).padStart(2, '0');
}

function date_text(ms) {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}

function build_data() {
  const colors = ['sage', 'blue', 'terracotta', 'lavender'];
  const apartments = Array.from({ length: APARTMENTS }, (_, i) => ({
    id: i + 1, name: `Apartment ${pad(i + 1)}`, adults: 4, children: 2, color: colors[i % 4],
    archived: false, defaultAdults: null, defaultChildren: null,
  }));
  const bookings = [];
  const day = 86_400_000;
  const per_apartment = Math.ceil(RESERVATIONS / APARTMENTS);
  for (let a = 0; a < APARTMENTS && bookings.length < RESERVATIONS; a += 1) {
    // About 3.6 years of back-to-back stays per apartment, from 18 months ago.
    const now = new Date();
    let start = Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - 18, 1) + a * day;
    for (let k = 0; k < per_apartment && bookings.length < RESERVATIONS; k += 1) {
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

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function main() {
  if (!existsSync(join(DIST, 'index.html'))) throw new Error('build ui/dist first (npm run build)');
  const server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://x').pathname;
    const file = join(DIST, path === '/' ? 'index.html' : normalize(path).replace(/^\/+/, ''));
    if (!file.startsWith(DIST) || !existsSync(file)) return response.writeHead(404).end();
    const type = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' }[extname(file)] ?? 'application/octet-stream';
    response.writeHead(200, { 'Content-Type': type }).end(readFileSync(file));
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const data = build_data();
  const reply = JSON.stringify({ ok: true, value: data });

  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const calendar = [];
  const calendar_again = [];
  const reservations = [];
  try {
    for (let round = 0; round < ROUNDS; round += 1) {
      const context = await browser.newContext({ locale: 'en-GB', timezoneId: 'Europe/Zagreb', viewport: { width: 1320, height: 860 } });
      // The reply is handed over as text, parsed in the page, and the clock starts when it is there.
      await context.exposeBinding('__benchReply', () => reply);
      await context.addInitScript(() => {
        window.__marks = [];
        window.webkit = {
          messageHandlers: {
            keyfold: {
              postMessage: async () => {
                const envelope = JSON.parse(await window.__benchReply());
                window.__replied = performance.now();
                return envelope;
              },
            },
          },
        };
        // Drawn: after the next frame has been produced.
        window.__drawn = () => new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now() - window.__replied), 0)));
      });
      const page = await context.newPage();
      await page.goto(url);
      await page.locator('.calendar-grid').waitFor();
      calendar.push(await page.evaluate(() => window.__drawn()));
      // The same month drawn again after a focus reload, once the page has warmed up.
      await page.evaluate(() => {
        window.__replied = Infinity;
        window.dispatchEvent(new Event('focus'));
      });
      await page.waitForFunction(() => window.__replied !== Infinity);
      calendar_again.push(await page.evaluate(() => window.__drawn()));

      await page.getByRole('button', { name: /^Reservations/ }).click();
      await page.getByLabel('Arrival year').selectOption('all');
      await page.locator('tbody tr').nth(100).waitFor({ state: 'attached' });
      await page.evaluate(() => {
        window.__replied = Infinity;
        window.dispatchEvent(new Event('focus'));
      });
      await page.waitForFunction(() => window.__replied !== Infinity);
      reservations.push(await page.evaluate(() => window.__drawn()));
      const rows = await page.locator('tbody tr').count();
      if (round === 0) console.log(`reservations listed: ${rows}`);
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
  const line = (name, values) =>
    console.log(`${name}: median ${median(values).toFixed(1)} ms, min ${Math.min(...values).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms over ${values.length} rounds`);
  console.log(`${RESERVATIONS} reservations over ${APARTMENTS} apartments`);
  line('load_data reply to drawn Calendar month (first draw at start)', calendar);
  line('load_data reply to drawn Calendar month (reload on focus)', calendar_again);
  line('load_data reply to drawn Reservations screen (all years)', reservations);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
