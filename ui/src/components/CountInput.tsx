import type { InputHTMLAttributes } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onInput' | 'type'> & {
  value: number;
  onValue: (value: number) => void;
};

/** What a number field holds as a number: an emptied (or unreadable) field counts 0. */
function count_of(input: HTMLInputElement): number {
  return Number.isNaN(input.valueAsNumber) ? 0 : input.valueAsNumber;
}

/**
 * A whole-number field bound to a number, reporting every keystroke. An emptied field counts 0
 * but stays empty on screen (so the form's own check still marks it), until the number it is
 * bound to changes from elsewhere.
 */
export function CountInput({ value, onValue, ...rest }: Props) {
  const input = useRef<HTMLInputElement>(null);
  const drawn = useRef(false);
  useLayoutEffect(() => {
    const element = input.current!;
    if (!drawn.current || count_of(element) !== value) element.value = String(value);
    drawn.current = true;
  });
  return <input ref={input} type="number" step={1} onInput={(event) => onValue(count_of(event.currentTarget))} {...rest} />;
}
