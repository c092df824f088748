// Document render benchmark (not run by CI): a one-page voucher rendered in Node and in
// headless Chromium (Debian's), median of ROUNDS runs after one warm-up.
// Usage: npm run bench:documents
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import preact from '@preact/preset-vite';
import { chromium } from 'playwright-core';
import { build } from 'vite';
import { NOTO_SANS_PATH, noto_sans_font } from '../fonts/noto_sans_font';
import { render_document, type RenderInput } from '../src/documents/render_document';

const ROUNDS = Number(process.env.ROUNDS ?? 15);

const INPUT: Omit<RenderInput, 'font'> = {
  booking: {
    id: 12, apartmentId: 1, guest: 'Ana Horvat', email: 'ana@example.com', phone: '', country: 'Croatia', source: 'Direct',
    arrival: '2026-07-01', departure: '2026-07-08', adults: 2, children: 1, totalCents: 100000, depositCents: 30000,
    depositPaid: false, balancePaid: false, currency: 'EUR', notes: '', cancelled: false, pricingSnapshot: null,
  },
  apartment: 'Sea View',
  template: {
    'Business name': 'Villa Sage', 'Property address': 'Obala 1, Split', 'Owner name': 'Ivo Ivić', 'Owner address': 'Ulica 2, Zagreb',
    'Tax ID / OIB': '12345678901', Phone: '+385 1 234 5678', Email: 'owner@example.com', Website: 'villa.example.com',
    IBAN: 'HR1210010051863000160', SWIFT: 'PBZGHR2X', 'Bank name': 'Prva banka', 'Map link': 'https://maps.example.com/?q=villa',
    'English note': 'Thank you for staying with us.', additionalLanguage: 'hr',
  },
  kind: 'voucher',
  number: '7/2026',
  issueDate: '2026-06-15',
  details: { guestAddress: '', advanceDueDate: '2026-06-20' },
};

function summary(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`;
}

async function in_node(): Promise<number[]> {
  const font = new Uint8Array(readFileSync(NOTO_SANS_PATH));
  await render_document({ ...INPUT, font });
  const times: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    const start = performance.now();
    await render_document({ ...INPUT, font });
    times.push(performance.now() - start);
  }
  return times;
}

async function in_chromium(): Promise<number[]> {
  const root = fileURLToPath(new URL('./document_page', import.meta.url));
  const out = mkdtempSync(join(tmpdir(), 'keyfold-document-bench-'));
  await build({ root, configFile: false, logLevel: 'silent', plugins: [preact(), noto_sans_font()], build: { outDir: out, emptyOutDir: true, modulePreload: { polyfill: false } } });
  const server = createServer((request, response) => {
    const path = request.url === '/' ? 'index.html' : (request.url ?? '').slice(1);
    let body: Buffer;
    try {
      body = readFileSync(join(out, path));
    } catch {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': extname(path) === '.js' ? 'text/javascript' : 'text/html' }).end(body);
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  const port = (server.address() as { port: number }).port;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}/`);
    await page.waitForFunction(() => 'render_once' in window);
    const run = () => page.evaluate((input) => (window as unknown as { render_once: (i: unknown) => Promise<number> }).render_once(input), INPUT);
    await run();
    const times: number[] = [];
    for (let i = 0; i < ROUNDS; i++) times.push(await run());
    return times;
  } finally {
    await browser.close();
    server.close();
    rmSync(out, { recursive: true, force: true });
  }
}

console.log(`one-page voucher, Node ${process.version}: ${summary(await in_node())}`);
console.log(`one-page voucher, headless Chromium: ${summary(await in_chromium())}`);
