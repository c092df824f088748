// Page-test support: the production build served locally under the desktop's content
// security policy, Debian's Chromium through playwright-core, and a command bridge answered
// by a recording fake or by the real core (keyfold-bridge).
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';

export const UI_DIR = resolve(__dirname, '../..');
export const DIST_DIR = join(UI_DIR, 'dist');
export const REPO_DIR = resolve(UI_DIR, '..');

// The policy the desktop shell serves the page with.
export const CONTENT_SECURITY_POLICY =
  "default-src 'self'; connect-src 'none'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; script-src 'self'";

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
};

export interface Site {
  url: string;
  close: () => Promise<void>;
}

/** Serves ui/dist (or another built folder) on a loopback port. */
export async function serve_dist(root: string = DIST_DIR): Promise<Site> {
  if (!existsSync(join(root, 'index.html'))) {
    throw new Error(`${root}/index.html is missing: run \`npm run build\` in ui/ (scripts/build does) before the page tests`);
  }
  const server: Server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname);
    const relative = path === '/' ? 'index.html' : normalize(path).replace(/^[/\\]+/, '');
    const file = join(root, relative);
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Content-Security-Policy': CONTENT_SECURITY_POLICY,
      'Cache-Control': 'no-store',
    });
    response.end(readFileSync(file));
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}

export async function launch_chromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

export interface ServedPages {
  site: Site;
  browser: Browser;
}

/**
 * For the calling test file: a served build and Chromium, from before its first test until
 * after its last. The build is ui/dist, or the folder `build` makes (removed afterwards).
 */
export function serve_pages(build?: () => Promise<string>): ServedPages {
  const served = {} as ServedPages;
  let out: string | undefined;
  beforeAll(async () => {
    if (build) out = await build();
    served.site = await serve_dist(out);
    served.browser = await launch_chromium();
  });
  afterAll(async () => {
    await served.browser?.close();
    await served.site?.close();
    if (out) rmSync(out, { recursive: true, force: true });
  });
  return served;
}

export interface BridgeCall {
  cmd: string;
  args: Record<string, unknown>;
}

export type Envelope = { ok: true; value: unknown } | { ok: false; error: string };
export type Answer = (args: Record<string, unknown>) => Envelope | Promise<Envelope>;

export const ok = (value: unknown): Envelope => ({ ok: true, value });
export const rejected = (error: string): Envelope => ({ ok: false, error });

/** A recording command bridge; each command answers through its handler, settable per test. */
export class FakeBridge {
  calls: BridgeCall[] = [];
  private answers = new Map<string, Answer>();

  answer(cmd: string, answer: Answer | Envelope): this {
    this.answers.set(cmd, typeof answer === 'function' ? answer : () => answer);
    return this;
  }

  names(): string[] {
    return this.calls.map((call) => call.cmd);
  }

  count(cmd: string): number {
    return this.calls.filter((call) => call.cmd === cmd).length;
  }

  async handle(message: BridgeCall): Promise<Envelope> {
    this.calls.push(message);
    const answer = this.answers.get(message.cmd);
    if (!answer) return rejected(`Command ${message.cmd} not found`);
    return answer(message.args);
  }
}

/** A promise whose settling the test decides. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

export type BridgeHandler = (message: BridgeCall) => Promise<Envelope>;

/** Installs window.webkit.messageHandlers.keyfold in every page of the context. */
export async function install_bridge(context: BrowserContext, handle: BridgeHandler): Promise<void> {
  await context.exposeBinding('__keyfoldBridge', (_source, message: BridgeCall) => handle(message));
  await context.addInitScript(() => {
    const page = window as unknown as { __keyfoldBridge: (m: unknown) => Promise<unknown>; webkit: unknown };
    page.webkit = {
      messageHandlers: {
        // The page sends its message as JSON text, as the desktop shell reads it.
        keyfold: { postMessage: (message: unknown) => page.__keyfoldBridge(typeof message === 'string' ? JSON.parse(message) : message) },
      },
    };
  });
}

export interface ContextOptions {
  locale?: string;
  timezoneId?: string;
  viewport?: { width: number; height: number };
}

export async function new_context(browser: Browser, options: ContextOptions = {}): Promise<BrowserContext> {
  return browser.newContext({
    locale: options.locale ?? 'en-GB',
    timezoneId: options.timezoneId ?? 'Europe/Zagreb',
    viewport: options.viewport ?? { width: 1320, height: 860 },
  });
}

/** Collects policy violations and page errors, so that a test can prove there were none. */
export function watch_page_faults(page: Page): string[] {
  const faults: string[] = [];
  page.on('pageerror', (error) => faults.push(`pageerror: ${error.message}`));
  page.on('console', (message) => {
    // The browser's own favicon request is no fault of the page.
    if (message.type() === 'error' && !message.location().url.endsWith('/favicon.ico')) faults.push(`console: ${message.text()}`);
  });
  return faults;
}

/** The statistics cards above a screen, as label -> value. */
export async function stat_values(page: Page): Promise<Record<string, string>> {
  return page.locator('.stat').evaluateAll((cards) =>
    Object.fromEntries(cards.map((card) => [card.querySelector('.tiny-label')!.textContent, card.querySelector('strong')!.textContent])),
  );
}

// ---- the real core ----

/** Where the native build put keyfold-bridge, if it was built. */
export function bridge_executable(): string | null {
  const candidates = [process.env.KEYFOLD_BINARY_DIR, join(REPO_DIR, 'build')].filter(Boolean) as string[];
  for (const dir of candidates) {
    const path = join(dir, 'keyfold-bridge');
    if (existsSync(path)) return path;
  }
  return null;
}

/** keyfold-bridge over a temporary data folder: one JSON line in, one JSON line out. */
export class RealCore {
  private child: ChildProcessWithoutNullStreams;
  private waiting: Array<(line: string) => void> = [];
  private queue: Promise<unknown> = Promise.resolve();
  readonly home: string;
  calls: BridgeCall[] = [];

  constructor(executable: string, environment: Record<string, string> = {}) {
    this.home = mkdtempSync(join(tmpdir(), 'keyfold-page-'));
    this.child = spawn(executable, [], {
      env: {
        ...process.env,
        XDG_DATA_HOME: join(this.home, 'data'),
        XDG_STATE_HOME: join(this.home, 'state'),
        HOME: this.home,
        ...environment,
      },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    createInterface({ input: this.child.stdout }).on('line', (line) => this.waiting.shift()?.(line));
    this.child.stderr.on('data', () => undefined);
  }

  /** Sends one request line and waits for its answer line; requests go one at a time. */
  request(message: Record<string, unknown>): Promise<Record<string, unknown>> {
    const run = this.queue.then(
      () =>
        new Promise<Record<string, unknown>>((done) => {
          this.waiting.push((line) => done(JSON.parse(line)));
          this.child.stdin.write(`${JSON.stringify(message)}\n`);
        }),
    );
    this.queue = run.catch(() => undefined);
    return run;
  }

  async handle(message: BridgeCall): Promise<Envelope> {
    this.calls.push(message);
    const reply = await this.request({ cmd: message.cmd, args: message.args });
    return reply.ok === true ? ok(reply.value) : rejected(String(reply.error));
  }

  /** Calls a command and gives its value, failing the test on a rejection. */
  async call<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    const reply = await this.request({ cmd, args });
    if (reply.ok !== true) throw new Error(`${cmd} was rejected: ${String(reply.error)}`);
    return reply.value as T;
  }

  async close(): Promise<void> {
    this.child.stdin.end();
    await new Promise((done) => {
      if (this.child.exitCode !== null) done(undefined);
      else this.child.on('exit', done);
    });
    rmSync(this.home, { recursive: true, force: true });
  }
}

// ---- the production page over a bridge ----

export interface OpenedApp {
  page: Page;
  faults: string[];
  /** The texts of the confirmation questions asked so far, answered with `answer_confirm`. */
  questions: string[];
  answer_confirm: (accept: boolean) => void;
}

/**
 * The production page at `now` (Zagreb time) over the given bridge, optionally in Croatian and
 * in a window of another size, once the first load has drawn. Confirmation questions are
 * recorded and accepted unless told.
 */
export async function open_app(
  served: ServedPages,
  bridge: { handle: BridgeHandler },
  options: { now: Date; hr?: boolean; viewport?: { width: number; height: number } },
): Promise<OpenedApp> {
  const context = await new_context(served.browser, { viewport: options.viewport });
  await install_bridge(context, (message) => bridge.handle(message));
  if (options.hr) await context.addInitScript(() => localStorage.setItem('keyfold-language', 'hr'));
  const page = await context.newPage();
  const faults = watch_page_faults(page);
  const opened: OpenedApp = { page, faults, questions: [], answer_confirm: (accept) => (confirm_answer = accept) };
  let confirm_answer = true;
  page.on('dialog', (dialog) => {
    opened.questions.push(dialog.message());
    void (confirm_answer ? dialog.accept() : dialog.dismiss());
  });
  await page.clock.setFixedTime(options.now);
  await page.goto(served.site.url);
  await page.locator('.page-footer').waitFor();
  return opened;
}
