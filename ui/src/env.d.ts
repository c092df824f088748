/// <reference types="vite/client" />

// Injected at build time from the repository's VERSION file.
declare const __KEYFOLD_VERSION__: string;
