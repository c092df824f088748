// The one font of every voucher and invoice: Noto Sans Regular 2.015 from the npm package,
// checked against its SHA-256 so that another version (with other widths) never slips in.
// The page may neither fetch assets nor data URLs, so the bytes travel inside the script as
// Base64 through the virtual module `virtual:noto-sans-regular`; the licence text goes into
// the build output beside the script.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

export const NOTO_SANS_PATH = fileURLToPath(
  new URL('../node_modules/@expo-google-fonts/noto-sans/400Regular/NotoSans_400Regular.ttf', import.meta.url),
);
export const NOTO_SANS_LICENCE_PATH = fileURLToPath(new URL('./NotoSans-OFL.txt', import.meta.url));
export const NOTO_SANS_SHA256 = 'fe8c022f48d8dd29f17b744d16f9346f4357e16f7d4f7be58b000ae7c291b614';

/** The font file's bytes, refused when they are not the pinned version. */
export function read_checked_noto_sans(path: string = NOTO_SANS_PATH): Buffer {
  const bytes = readFileSync(path);
  const digest = createHash('sha256').update(bytes).digest('hex');
  if (digest !== NOTO_SANS_SHA256) {
    throw new Error(`${path} is not Noto Sans Regular 2.015 (SHA-256 ${digest}, expected ${NOTO_SANS_SHA256}).`);
  }
  return bytes;
}

const VIRTUAL_ID = 'virtual:noto-sans-regular';
const RESOLVED_ID = '\0' + VIRTUAL_ID;

export function noto_sans_font(): Plugin {
  return {
    name: 'keyfold-noto-sans',
    resolveId(id) {
      return id === VIRTUAL_ID ? RESOLVED_ID : undefined;
    },
    load(id) {
      if (id !== RESOLVED_ID) return undefined;
      const base64 = read_checked_noto_sans().toString('base64');
      return `export default ${JSON.stringify(base64)};`;
    },
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'NotoSans-OFL.txt', source: readFileSync(NOTO_SANS_LICENCE_PATH, 'utf8') });
    },
  };
}
