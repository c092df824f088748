// Calendar dates as "YYYY-MM-DD" text. For arithmetic a date stands for midnight UTC of that
// day, so neither the computer's time zone nor a daylight-saving change ever moves a day.
import { ui_locale } from '../i18n/language';

const DAY_MS = 86_400_000;
const DATE_SHAPE = /^\d{4}-\d{2}-\d{2}$/;
export const INVALID_DATE = 'Invalid calendar date.';

function pad(value: number, width: number): string {
  return String(value).padStart(width, '0');
}

// Date.UTC maps the years 0 to 99 onto 1900 to 1999; setUTCFullYear keeps every year itself.
function utc_midnight(year: number, month_index: number, day: number): number {
  const instant = new Date(0);
  instant.setUTCFullYear(year, month_index, day);
  instant.setUTCHours(0, 0, 0, 0);
  return instant.getTime();
}

function write_utc_date(instant: number): string {
  const d = new Date(instant);
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)}`;
}

/** The instant (milliseconds since 1970) of midnight UTC of the date; throws on anything else. */
export function parse_date(text: string): number {
  if (typeof text !== 'string' || !DATE_SHAPE.test(text)) throw new Error(INVALID_DATE);
  const year = Number(text.slice(0, 4));
  const month = Number(text.slice(5, 7));
  const day = Number(text.slice(8, 10));
  const instant = utc_midnight(year, month - 1, day);
  if (!Number.isFinite(instant) || write_utc_date(instant) !== text) throw new Error(INVALID_DATE);
  return instant;
}

/** Today's date in the computer's time zone, read at every call. */
export function local_today(): string {
  const now = new Date();
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1, 2)}-${pad(now.getDate(), 2)}`;
}

export function add_days(date: string, days: number): string {
  return write_utc_date(parse_date(date) + days * DAY_MS);
}

export function nights_between(from: string, to: string): number {
  return Math.round((parse_date(to) - parse_date(from)) / DAY_MS);
}

// Building an Intl formatter costs far more than using one, and a table draws thousands of
// dates: keep one formatter per locale and kind.
const formatters = new Map<string, Intl.DateTimeFormat>();

function date_format(kind: 'short' | 'title'): Intl.DateTimeFormat {
  const locale = ui_locale();
  const key = `${kind} ${locale}`;
  let format = formatters.get(key);
  if (!format) {
    const options: Intl.DateTimeFormatOptions =
      kind === 'short' ? { day: 'numeric', month: 'short', timeZone: 'UTC' } : { month: 'long', year: 'numeric', timeZone: 'UTC' };
    format = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, format);
  }
  return format;
}

export function short_date(date: string): string {
  return date_format('short').format(parse_date(date));
}

export function month_title(date: string): string {
  return date_format('title').format(parse_date(date));
}

/** The first day of the month `months` months after the month of `date`. */
export function add_months(date: string, months: number): string {
  const d = new Date(parse_date(date));
  d.setUTCFullYear(d.getUTCFullYear(), d.getUTCMonth() + months, 1);
  return write_utc_date(d.getTime());
}

/** The day of the week in UTC, 0 for Sunday to 6 for Saturday. */
export function utc_weekday(date: string): number {
  return new Date(parse_date(date)).getUTCDay();
}
