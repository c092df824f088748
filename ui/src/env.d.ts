/// <reference types="vite/client" />

// Injected at build time from the repository's VERSION file.
declare const __KEYFOLD_VERSION__: string;

// Noto Sans Regular 2.015 as Base64, checked by the build (fonts/noto_sans_font.ts).
declare module 'virtual:noto-sans-regular' {
  const base64: string;
  export default base64;
}
