// Small images for the document tests, made by netpbm (a Debian package the tests install).
import { execFileSync } from 'node:child_process';

const ENCODERS = { png: 'pnmtopng', jpeg: 'pnmtojpeg', gif: 'ppmtogif' } as const;

export function image_bytes(kind: keyof typeof ENCODERS, width: number, height: number): Buffer {
  const ppm = execFileSync('ppmmake', ['rgb:20/40/80', String(width), String(height)]);
  return execFileSync(ENCODERS[kind], [], { input: ppm, stdio: ['pipe', 'pipe', 'ignore'] });
}

export function image_data_url(kind: 'png' | 'jpeg', width: number, height: number): string {
  return `data:image/${kind};base64,${image_bytes(kind, width, height).toString('base64')}`;
}
