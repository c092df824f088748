// JSON text from storage or from the core, read as what it is: its value is checked before it
// is used, never taken on trust, so that unexpected text fails here with a message that says
// what could not be read, not somewhere deeper with a message about something else.

/** A JSON object: not null, not an array. */
export function is_json_object(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** An integer that a number of the page holds exactly. */
export function is_whole_number(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value);
}

/**
 * The value of JSON text. A value that is not text, or text that is not JSON, fails with
 * "`what` cannot be read: " and the reason.
 */
export function parse_json_text(text: unknown, what: string): unknown {
  if (typeof text !== 'string') throw new Error(`${what} cannot be read: it is not text.`);
  try {
    return JSON.parse(text);
  } catch (failure) {
    throw new Error(`${what} cannot be read: ${failure instanceof Error ? failure.message : String(failure)}`, { cause: failure });
  }
}
