import { useCallback, useRef } from 'preact/hooks';

/**
 * A function that stays the same for the component's life and always calls the latest
 * `handler`: handed to a child drawn only when its props change, it never makes it draw again.
 */
export function useStableHandler<A extends unknown[], R>(handler: (...args: A) => R): (...args: A) => R {
  const latest = useRef(handler);
  latest.current = handler;
  return useCallback((...args: A) => latest.current(...args), []);
}
