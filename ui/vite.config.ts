import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';
import { noto_sans_font } from './fonts/noto_sans_font';

// One version for the native build and the interface: the repository's VERSION file.
const version = readFileSync(fileURLToPath(new URL('../VERSION', import.meta.url)), 'utf8').trim();

export default defineConfig({
  plugins: [preact(), noto_sans_font()],
  define: {
    __KEYFOLD_VERSION__: JSON.stringify(version),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The page's content security policy allows no inline script, so no preload polyfill.
    modulePreload: { polyfill: false },
    // One script bundle and one style sheet: the desktop embeds exactly these files.
    assetsInlineLimit: 0,
    // The script carries the whole document font and the PDF writer (about 2 MB).
    chunkSizeWarningLimit: 4096,
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  test: {
    include: ['tests/unit/**/*.test.ts', 'tests/unit/**/*.test.tsx'],
    environment: 'node',
    // Rendering a PDF embeds the whole font: generous on a busy machine.
    testTimeout: 60_000,
  },
});
