// Builds the harness pages (tests/page/harness) into a temporary folder.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import preact from '@preact/preset-vite';
import { build } from 'vite';
import { noto_sans_font } from '../../fonts/noto_sans_font';
import { UI_DIR } from './support';

export async function build_harness(): Promise<string> {
  const root = join(UI_DIR, 'tests/page/harness');
  const out = mkdtempSync(join(tmpdir(), 'keyfold-harness-'));
  await build({
    root,
    configFile: false,
    logLevel: 'silent',
    plugins: [preact(), noto_sans_font()],
    define: { __KEYFOLD_VERSION__: JSON.stringify('0.0.0-harness') },
    build: {
      outDir: out,
      emptyOutDir: true,
      modulePreload: { polyfill: false },
      rollupOptions: { input: { index: join(root, 'index.html'), shell: join(root, 'shell.html'), documents: join(root, 'documents.html') } },
    },
  });
  return out;
}
