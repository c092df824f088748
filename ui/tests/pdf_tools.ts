// Reads rendered PDFs back with Debian's poppler and mupdf tools.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const PAGE_HEIGHT = 841.89;

function run(tool: string, args: string[], cwd?: string): string {
  return execFileSync(tool, args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

export interface TextSpan {
  page: number;
  text: string;
  x: number; // first glyph
  y: number; // baseline, PDF coordinates
  size: number;
}

export interface Stroke {
  page: number;
  width: number;
  colour: string;
  from: [number, number];
  to: [number, number];
}

export interface Band {
  page: number;
  colour: string;
  x: number;
  y: number; // lower edge
  width: number;
  height: number;
}

export interface PlacedImage {
  page: number;
  x: number;
  y: number; // lower edge
  width: number;
  height: number;
}

export class RenderedPdf {
  readonly folder: string;
  readonly path: string;

  constructor(bytes: number[]) {
    this.folder = mkdtempSync(join(tmpdir(), 'keyfold-pdf-'));
    this.path = join(this.folder, 'document.pdf');
    writeFileSync(this.path, Uint8Array.from(bytes));
  }

  dispose(): void {
    rmSync(this.folder, { recursive: true, force: true });
  }

  info(): string {
    return run('pdfinfo', ['-f', '1', '-l', '99', this.path]);
  }

  page_count(): number {
    return Number(/^Pages:\s+(\d+)$/m.exec(this.info())![1]);
  }

  page_sizes(): string[] {
    return [...this.info().matchAll(/^Page\s+\d+ size:\s+(.*)$/gm)].map((m) => m[1]);
  }

  fonts(): string[][] {
    return run('pdffonts', [this.path])
      .trim()
      .split('\n')
      .slice(2)
      .map((line) => line.trim().split(/\s+/));
  }

  /** The embedded font files, as `mutool extract` writes them. */
  font_files(): Buffer[] {
    const out = join(this.folder, 'extract');
    rmSync(out, { recursive: true, force: true });
    execFileSync('mkdir', [out]);
    run('mutool', ['extract', this.path], out);
    return readdirSync(out)
      .filter((name) => name.startsWith('font-'))
      .map((name) => readFileSync(join(out, name)));
  }

  layout_text(): string {
    return run('pdftotext', ['-layout', this.path, '-']);
  }

  /** The link annotations' targets, as poppler reads them. */
  urls(): string[] {
    return run('pdfinfo', ['-url', this.path])
      .trim()
      .split('\n')
      .slice(1)
      .map((line) => line.trim().split(/\s+/).slice(2).join(' '));
  }

  /** Every object written on one line, for the annotation dictionaries. */
  objects(): string[] {
    return run('mutool', ['show', this.path, 'grep']).split('\n');
  }

  images(): string[][] {
    return run('pdfimages', ['-list', this.path])
      .trim()
      .split('\n')
      .slice(2)
      .map((line) => line.trim().split(/\s+/));
  }

  trace(): { spans: TextSpan[]; strokes: Stroke[]; bands: Band[]; images: PlacedImage[] } {
    const spans: TextSpan[] = [];
    const strokes: Stroke[] = [];
    const bands: Band[] = [];
    const images: PlacedImage[] = [];
    let page = 0;
    const lines = run('mutool', ['trace', this.path]).split('\n');
    for (let i = 0; i < lines.length; i++) {
      const line = lines[i];
      const attribute = (name: string, from = line) => new RegExp(`\\b${name}="([^"]*)"`).exec(from)?.[1] ?? '';
      if (line.startsWith('<page ')) page += 1;
      else if (line.trimStart().startsWith('<span ')) {
        const size = Number(attribute('trm').split(' ')[0]);
        let text = '';
        let x = NaN;
        let y = NaN;
        for (i++; !lines[i].includes('</span>'); i++) {
          if (Number.isNaN(x)) {
            x = Number(attribute('x', lines[i]));
            y = Number(attribute('y', lines[i]));
          }
          text += attribute('unicode', lines[i]).replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&quot;/g, '"');
        }
        spans.push({ page, text, x, y, size });
      } else if (line.startsWith('<stroke_path ')) {
        const from = /x="([^"]*)" y="([^"]*)"/.exec(lines[i + 1])!;
        const to = /x="([^"]*)" y="([^"]*)"/.exec(lines[i + 2])!;
        strokes.push({ page, width: Number(attribute('linewidth')), colour: attribute('color'), from: [Number(from[1]), Number(from[2])], to: [Number(to[1]), Number(to[2])] });
      } else if (line.startsWith('<fill_path ')) {
        const [, , , , e, f] = attribute('transform').split(' ').map(Number);
        const corner = /x="([^"]*)" y="([^"]*)"/.exec(lines[i + 3])!;
        bands.push({ page, colour: attribute('color'), x: e, y: PAGE_HEIGHT - f, width: Number(corner[1]), height: Number(corner[2]) });
      } else if (line.startsWith('<fill_image ')) {
        const [a, , , d, e, f] = attribute('transform').split(' ').map(Number);
        images.push({ page, x: e, y: PAGE_HEIGHT - f - d, width: a, height: d });
      }
    }
    return { spans, strokes, bands, images };
  }
}
