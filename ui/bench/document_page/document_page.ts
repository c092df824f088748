// The production renderer and font in a page, timed by bench/document_bench.ts.
import { noto_sans_bytes } from '../../src/documents/noto_sans';
import { render_document, type RenderInput } from '../../src/documents/render_document';

(window as unknown as { render_once: (input: Omit<RenderInput, 'font'>) => Promise<number> }).render_once = async (input) => {
  const start = performance.now();
  await render_document({ ...input, font: noto_sans_bytes() });
  return performance.now() - start;
};
