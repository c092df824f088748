// The note a stay block shows while the pointer rests on it. The page draws it: the engine's
// own title tooltip is a window of the desktop that stays drawn over the dialog a click opens.
// This one goes with the pointer, a press, a key or a scroll, and never shows over a dialog.
import type { RefObject } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

/** The pause before the note shows, about that of the desktop's own tooltips. */
export const STAY_TIP_DELAY_MS = 500;
// Between the block and the note, and between the note and the window's edges.
const GAP = 6;
const EDGE = 8;

interface Shown {
  text: string;
  block: DOMRect;
}

const block_of = (target: EventTarget | null) => (target instanceof Element ? target.closest<HTMLElement>('[data-tip]') : null);

/** Shows the `data-tip` text of the block under the pointer, for the blocks inside `scope`. */
export function StayTip({ scope }: { scope: RefObject<HTMLElement> }) {
  const [shown, setShown] = useState<Shown | null>(null);
  const note = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const root = scope.current;
    if (!root) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const hide = () => {
      clearTimeout(timer);
      setShown(null);
    };
    const over = (event: PointerEvent) => {
      const block = block_of(event.target);
      if (!block || block_of(event.relatedTarget) === block) return;
      hide();
      timer = setTimeout(() => {
        if (block.isConnected && !document.querySelector('dialog[open]')) {
          setShown({ text: block.dataset.tip ?? '', block: block.getBoundingClientRect() });
        }
      }, STAY_TIP_DELAY_MS);
    };
    const out = (event: PointerEvent) => {
      const block = block_of(event.target);
      if (block && block_of(event.relatedTarget) !== block) hide();
    };
    root.addEventListener('pointerover', over);
    root.addEventListener('pointerout', out);
    root.addEventListener('pointerdown', hide);
    window.addEventListener('keydown', hide, true);
    window.addEventListener('scroll', hide, true);
    return () => {
      clearTimeout(timer);
      root.removeEventListener('pointerover', over);
      root.removeEventListener('pointerout', out);
      root.removeEventListener('pointerdown', hide);
      window.removeEventListener('keydown', hide, true);
      window.removeEventListener('scroll', hide, true);
    };
  }, [scope]);

  // Below the block, or above it where the window ends; never past the window's sides.
  useLayoutEffect(() => {
    const element = note.current;
    if (!element || !shown) return;
    const { width, height } = element.getBoundingClientRect();
    const left = Math.max(EDGE, Math.min(shown.block.left, window.innerWidth - EDGE - width));
    const below = shown.block.bottom + GAP;
    const top = below + height <= window.innerHeight - EDGE ? below : Math.max(EDGE, shown.block.top - GAP - height);
    element.style.left = `${left}px`;
    element.style.top = `${top}px`;
    element.style.visibility = 'visible';
  }, [shown]);

  if (!shown) return null;
  return (
    <div ref={note} class="stay-tip" role="tooltip">
      {shown.text}
    </div>
  );
}
