// Line wrapping for the PDF writer, given a width measure of the embedded font.

export type MeasureText = (text: string, size: number) => number;

// White space as Unicode defines it (JavaScript's \s also counts U+FEFF, which is none).
const WHITE_SPACE = /[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+/;

function add_word(lines: string[], line: string, word: string, width: number, size: number, measure: MeasureText): string {
  const joined = line === '' ? word : `${line} ${word}`;
  if (measure(joined, size) <= width) return joined;
  if (line !== '') lines.push(line);
  if (measure(word, size) <= width) return word;
  // Wider than the column on its own: broken between characters (code points), at least one
  // character a line so that a very narrow column still ends.
  let current = '';
  for (const character of word) {
    if (current !== '' && measure(current + character, size) > width) {
      lines.push(current);
      current = '';
    }
    current += character;
  }
  return current;
}

/**
 * The text cut at line feeds, each piece wrapped greedily at `width`: runs of white space
 * separate words and leading white space is dropped; an empty piece gives one empty line.
 */
export function wrap_lines(text: unknown, width: number, size: number, measure: MeasureText): string[] {
  const lines: string[] = [];
  for (const piece of (typeof text === 'string' ? text : '').split('\n')) {
    let line = '';
    for (const word of piece.split(WHITE_SPACE)) {
      if (word !== '') line = add_word(lines, line, word, width, size, measure);
    }
    lines.push(line);
  }
  return lines;
}
