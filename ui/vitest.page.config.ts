import { defineConfig } from 'vitest/config';

// Page tests: the production build in Debian's Chromium. Each file starts one browser.
export default defineConfig({
  test: {
    include: ['tests/page/**/*.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 180_000,
    maxWorkers: 3,
    minWorkers: 1,
  },
});
