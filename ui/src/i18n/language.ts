// The interface language: English or Croatian, remembered in local storage.
import { useEffect, useReducer } from 'preact/hooks';
import { CroatianDictionary } from './croatian_dictionary';

export type Language = 'en' | 'hr';

export const LANGUAGE_STORAGE_KEY = 'keyfold-language';

type StorageReader = Pick<Storage, 'getItem'>;

let current: Language = 'en';
const subscribers = new Set<() => void>();

function page_storage(): Storage | null {
  // Reading localStorage itself throws where storage is refused.
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function set_page_language(language: Language): void {
  if (typeof document !== 'undefined') document.documentElement.lang = language;
}

/** Croatian only for a stored "hr", exactly; anything else (or no storage) is English. */
export function stored_language(storage: StorageReader | null): Language {
  try {
    return storage?.getItem(LANGUAGE_STORAGE_KEY) === 'hr' ? 'hr' : 'en';
  } catch {
    return 'en';
  }
}

/** Once, before the shell is mounted: the stored language becomes the page's. */
export function start_language(storage: StorageReader | null = page_storage()): Language {
  current = stored_language(storage);
  set_page_language(current);
  return current;
}

export function current_language(): Language {
  return current;
}

export function set_language(language: Language): void {
  current = language;
  try {
    page_storage()?.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // A full or refused storage keeps the choice for this page only.
  }
  set_page_language(language);
  for (const subscriber of [...subscribers]) subscriber();
}

export function subscribe_language(subscriber: () => void): () => void {
  subscribers.add(subscriber);
  return () => subscribers.delete(subscriber);
}

export function translate(text: string): string {
  if (current === 'en') return text;
  return CroatianDictionary.get(text.trim()) ?? text;
}

export function ui_locale(): 'hr-HR' | 'en-GB' {
  return current === 'hr' ? 'hr-HR' : 'en-GB';
}

/** The current language; the calling view is drawn again after every switch. */
export function useLanguage(): Language {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribe_language(() => redraw(0)), []);
  return current;
}

/** Picks one of a pair of texts written in the view by the current language. */
export function pick(english: string, croatian: string): string {
  return current === 'hr' ? croatian : english;
}
