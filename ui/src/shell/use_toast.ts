// The toast text: emptied 5 s after it last changed; the same text again changes nothing.
import { useEffect, useState } from 'preact/hooks';

export const TOAST_MS = 5_000;

export function useToast(): [string, (text: string) => void] {
  const [toast, set_toast] = useState('');
  useEffect(() => {
    if (toast === '') return;
    const timer = setTimeout(() => set_toast(''), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);
  return [toast, set_toast];
}
