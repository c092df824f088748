// Draws one voucher or invoice as an A4 PDF. Free of the DOM: the font's bytes are handed in,
// images come as data URLs and are decoded by the PDF writer, so the same module runs in Node.
import fontkit from '@pdf-lib/fontkit';
import { PDFDocument, PDFHexString, rgb, type PDFFont, type PDFPage, type PDFRawStream } from 'pdf-lib';
import type { Booking } from '../records';
import {
  advance_percent_text,
  document_label,
  fill_payment_terms,
  format_document_date,
  format_document_money,
  guest_block,
  price_groups,
} from './document_text';
import { count_of, normalize_template, read_details, text_of, type DocumentDetails } from './template';
import { wrap_lines } from './wrap_lines';

export const PAGE_SIZE: [number, number] = [595.28, 841.89];
export const TOP = 800;
export const BOTTOM = 48;
export const LEFT = 42;
export const RIGHT = 553;
export const FULL_WIDTH = RIGHT - LEFT;
const LABEL_WIDTH = 235;
const VALUE_X = 287;
const VALUE_WIDTH = 266;
const VALUE_MEASURED_WIDTH = 261;
const TEXT_COLOUR = rgb(0.08, 0.08, 0.08);
const RULE_COLOUR = rgb(0.45, 0.45, 0.45);
const BAND_COLOUR = rgb(0.93, 0.93, 0.93);

/** The number printed on a preview in place of an issued document's number. */
export const DRAFT_NUMBER = 'DRAFT / NACRT';

export type DocumentKind = 'voucher' | 'invoice';

export interface RenderInput {
  booking: Booking;
  apartment: string;
  template: unknown;
  kind: string;
  number: string;
  issueDate: unknown;
  details?: unknown;
  font: Uint8Array;
}

/** A link target gets "https://" unless it names http or https itself, in any case. */
export function link_target(target: string): string {
  return /^https?:\/\//i.test(target) ? target : `https://${target}`;
}

// UTF-8 bytes as a hex string: a link keeps any character and needs no escaping.
function uri_string(target: string): PDFHexString {
  const hex = Array.from(new TextEncoder().encode(target), (b) => b.toString(16).padStart(2, '0')).join('');
  return PDFHexString.of(hex);
}

class Drawing {
  readonly document: PDFDocument;
  readonly font: PDFFont;
  page: PDFPage;
  cursor = TOP;
  // Wrapping measures the same texts again and again.
  private readonly widths = new Map<string, number>();

  constructor(document: PDFDocument, font: PDFFont) {
    this.document = document;
    this.font = font;
    this.page = document.addPage(PAGE_SIZE);
  }

  measure = (text: string, size: number): number => {
    const key = `${size}\u0000${text}`;
    let width = this.widths.get(key);
    if (width === undefined) {
      width = this.font.widthOfTextAtSize(text, size);
      this.widths.set(key, width);
    }
    return width;
  };

  lines(text: unknown, width: number, size: number): string[] {
    return wrap_lines(text, width, size, this.measure);
  }

  draw_lines(text: unknown, x: number, y: number, width: number, size = 10): number {
    const lines = this.lines(text, width, size);
    lines.forEach((line, i) => {
      if (line !== '') this.page.drawText(line, { x, y: y - i * (size + 3), size, font: this.font, color: TEXT_COLOUR });
    });
    return lines.length * (size + 3);
  }

  ensure_space(height: number): void {
    if (this.cursor - height < BOTTOM) {
      this.page = this.document.addPage(PAGE_SIZE);
      this.cursor = TOP;
    }
  }

  draw_paragraph(text: unknown, size = 9.5): void {
    for (const line of this.lines(text, FULL_WIDTH, size)) {
      this.ensure_space(size + 4);
      if (line !== '') this.page.drawText(line, { x: LEFT, y: this.cursor, size, font: this.font, color: TEXT_COLOUR });
      this.cursor -= size + 3;
    }
    this.cursor -= 5;
  }

  draw_rule(): void {
    this.ensure_space(12);
    this.page.drawLine({ start: { x: LEFT, y: this.cursor }, end: { x: RIGHT, y: this.cursor }, thickness: 0.7, color: RULE_COLOUR });
    this.cursor -= 17;
  }

  draw_row(label: string, value: string, size = 10): void {
    const count = Math.max(this.lines(label, LABEL_WIDTH, size).length, this.lines(value, VALUE_MEASURED_WIDTH, size).length);
    const height = count * (size + 3) + 5;
    this.ensure_space(height);
    this.draw_lines(label, LEFT, this.cursor, LABEL_WIDTH, size);
    this.draw_lines(value, VALUE_X, this.cursor, VALUE_WIDTH, size);
    this.cursor -= height;
  }

  draw_heading(text: string): void {
    this.ensure_space(30);
    this.cursor -= 8;
    this.draw_lines(text, LEFT, this.cursor, FULL_WIDTH, 11);
    this.cursor -= 21;
  }

  draw_link(text: string, target: string, x: number, y: number, width: number): number {
    const height = this.draw_lines(text, x, y, width, 9.5);
    if (target !== '') {
      const annotation = this.document.context.register(
        this.document.context.obj({
          Type: 'Annot',
          Subtype: 'Link',
          Rect: [x, y - height, x + width, y + 11],
          Border: [0, 0, 0],
          A: { Type: 'Action', S: 'URI', URI: uri_string(link_target(target)) },
        }),
      );
      this.page.node.addAnnot(annotation);
    }
    return height;
  }

  async draw_signature(signature: string): Promise<void> {
    if (signature === '') return;
    const image = signature.startsWith('data:image/png')
      ? await this.document.embedPng(signature)
      : await this.document.embedJpg(signature);
    const scale = Math.min(170 / image.width, 65 / image.height);
    const width = image.width * scale;
    const height = image.height * scale;
    this.ensure_space(85);
    this.cursor -= 12;
    this.page.drawImage(image, { x: RIGHT - width, y: this.cursor - height, width, height });
  }
}

interface Parts {
  booking: Booking;
  apartment: string;
  template: Record<string, unknown>;
  number: string;
  issueDate: unknown;
  details: DocumentDetails;
  label: (english: string, croatian?: string) => string;
  bilingual: boolean;
  text: (key: string) => string;
}

function draw_voucher(d: Drawing, p: Parts): void {
  const { booking, label, text } = p;
  // Header: two columns from the first baseline, without page checks.
  let left = TOP;
  left -= d.draw_lines(text('Business name') !== '' ? text('Business name') : text('Owner name'), LEFT, left, 240, 15);
  left -= d.draw_lines(text('Property address'), LEFT, left, 240, 10);
  if (text('Map link') !== '') {
    left -= d.draw_link(
      label('Map location: Open in Google Maps', 'Lokacija na karti: Otvori u Google kartama'),
      text('Map link'),
      LEFT,
      left,
      240,
    );
  }
  const RIGHT_X = 310;
  const RIGHT_WIDTH = 243;
  let right = TOP;
  right -= d.draw_lines(text('Owner name'), RIGHT_X, right, RIGHT_WIDTH, 12);
  const contact: string[] = [];
  if (text('Tax ID / OIB') !== '') contact.push(`${label('Tax ID / OIB')}: ${text('Tax ID / OIB')}`);
  if (text('Owner address') !== '') contact.push(text('Owner address'));
  if (text('Phone') !== '') contact.push(`${label('Tel', 'Tel')}: ${text('Phone')}`);
  if (text('Email') !== '') contact.push(`${label('Email', 'E-mail')}: ${text('Email')}`);
  for (const line of contact) right -= d.draw_lines(line, RIGHT_X, right, RIGHT_WIDTH, 10);
  if (text('Website') !== '') {
    right -= d.draw_link(`${label('Website', 'Web-stranica')}: ${text('Website')}`, text('Website'), RIGHT_X, right, RIGHT_WIDTH);
  }
  d.cursor = Math.min(left, right) - 22;
  d.draw_rule();

  const total = count_of(booking.totalCents);
  const deposit = count_of(booking.depositCents);
  const groups = price_groups(booking);
  const due_date = p.details.advanceDueDate;
  d.draw_row(label('Booking confirmation', 'Potvrda rezervacije'), p.number);
  d.draw_row(label('Date', 'Datum'), format_document_date(p.issueDate));
  d.draw_row(label('Guest and address', 'Gost i adresa'), guest_block(booking, p.details));
  d.draw_row(label('Arrival', 'Dolazak'), format_document_date(booking.arrival));
  d.draw_row(label('Departure', 'Odlazak'), format_document_date(booking.departure));
  d.draw_row(label('Apartment', 'Apartman'), p.apartment);
  d.draw_row(label('Number of guests', 'Broj gostiju'), String(count_of(booking.adults) + count_of(booking.children)));
  d.draw_row(label('Number of nights', 'Broj noćenja'), String(groups.reduce((sum, g) => sum + g.n, 0)));
  d.draw_row(label('Price per day', 'Cijena po danu'), groups.map((g) => format_document_money(g.rate)).join(' / '));
  d.draw_row(
    label('Total price', 'Ukupna cijena'),
    groups
      .map((g) => `${g.n} × ${format_document_money(g.rate)} = ${format_document_money(g.n * g.rate)}`)
      .join('\n'),
  );
  d.draw_row(label('Total', 'Ukupno'), format_document_money(total), 11);
  d.draw_row(label('Advance', 'Akontacija'), `${advance_percent_text(deposit, total)}%  ${format_document_money(deposit)}`);
  d.draw_row(label('Deposit due date', 'Rok uplate akontacije'), format_document_date(due_date));
  d.draw_row(label('Remaining balance', 'Ostatak za platiti'), format_document_money(total - deposit));

  const english_terms = text('English payment terms');
  if (english_terms !== '') {
    d.draw_heading(label('Payment terms', 'Uvjeti plaćanja'));
    d.draw_paragraph(fill_payment_terms(english_terms, booking, due_date));
    const croatian_terms = text('Croatian payment terms');
    if (p.bilingual && croatian_terms !== '') d.draw_paragraph(fill_payment_terms(croatian_terms, booking, due_date));
  }

  d.draw_heading(label('Bank info for payment', 'Bankovni račun za plaćanje'));
  d.draw_row(label('Name', 'Ime'), text('Owner name'));
  d.draw_row(label('Address', 'Adresa'), text('Owner address'));
  d.draw_row(label('IBAN'), text('IBAN'));
  d.draw_row(label('SWIFT'), [text('SWIFT'), text('Bank name')].filter((part) => part !== '').join(' — '));

  d.cursor -= 9;
  draw_notes(d, p);
}

function draw_notes(d: Drawing, p: Parts): void {
  d.draw_paragraph(p.text('English note'));
  if (p.bilingual && p.text('Croatian note') !== '') d.draw_paragraph(p.text('Croatian note'));
}

function draw_invoice(d: Drawing, p: Parts): void {
  const { booking, label, text } = p;
  d.draw_lines(label('INVOICE', 'RAČUN'), LEFT, d.cursor, FULL_WIDTH, 22);
  d.cursor -= 32;
  d.draw_row(label('Invoice no.', 'Broj računa'), p.number, 11);
  d.draw_row(label('Issue date', 'Datum izdavanja'), format_document_date(p.issueDate));
  d.cursor -= 8;
  d.draw_rule();

  const CUSTOMER_X = 307;
  const BLOCK_WIDTH = 245;
  d.draw_lines(label('ISSUER', 'IZDAVATELJ'), LEFT, d.cursor, BLOCK_WIDTH, 11);
  d.draw_lines(label('CUSTOMER', 'GOST'), CUSTOMER_X, d.cursor, BLOCK_WIDTH, 11);
  d.cursor -= 19;
  const tax_id = text('Tax ID / OIB');
  const issuer = [text('Business name'), text('Owner name'), text('Owner address'), text('Property address'), tax_id === '' ? '' : `OIB: ${tax_id}`]
    .filter((line) => line !== '')
    .join('\n');
  const issuer_height = d.draw_lines(issuer, LEFT, d.cursor, BLOCK_WIDTH, 10);
  const guest_height = d.draw_lines(guest_block(booking, p.details), CUSTOMER_X, d.cursor, BLOCK_WIDTH, 10);
  d.cursor -= Math.max(issuer_height, guest_height) + 24;

  d.draw_row(label('Service', 'Usluga'), `${label('Accommodation', 'Smještaj')} — ${p.apartment}`);
  d.draw_row(
    label('Period', 'Razdoblje'),
    `${format_document_date(booking.arrival)} – ${format_document_date(booking.departure)}`,
  );
  d.draw_row(label('Guests', 'Broj gostiju'), String(count_of(booking.adults) + count_of(booking.children)));

  const columns: [number, number][] = [
    [47, 230],
    [287, 65],
    [359, 85],
    [456, 90],
  ];
  const draw_columns = (texts: string[], y: number, size: number) =>
    texts.forEach((cell, i) => d.draw_lines(cell, columns[i][0], y, columns[i][1], size));
  d.cursor -= 12;
  d.ensure_space(65);
  d.page.drawRectangle({ x: LEFT, y: d.cursor - 23, width: FULL_WIDTH, height: 26, color: BAND_COLOUR });
  draw_columns(
    [label('Description', 'Opis'), label('Qty', 'Kol.'), label('Price', 'Cijena'), label('Total', 'Ukupno')],
    d.cursor - 7,
    8,
  );
  d.cursor -= 35;
  for (const group of price_groups(booking)) {
    d.ensure_space(35);
    draw_columns(
      [label('Accommodation', 'Smještaj'), String(group.n), format_document_money(group.rate), format_document_money(group.n * group.rate)],
      d.cursor,
      9,
    );
    d.cursor -= 23;
  }
  d.draw_rule();
  d.draw_row(label('TOTAL', 'UKUPNO'), format_document_money(count_of(booking.totalCents)), 12);
  d.cursor -= 18;

  draw_notes(d, p);
  d.cursor -= 14;
  d.draw_paragraph(`${label('Responsible person', 'Odgovorna osoba')}: ${text('Owner name')}`, 10);
}

// pdf-lib compresses the embedded font file anew for every document, which costs more than all
// the drawing; the same bytes always compress to the same stream, so it is kept per font file.
const compressed_fonts = new WeakMap<Uint8Array, PDFRawStream>();

function reuse_compressed_font(document: PDFDocument, font: Uint8Array): void {
  const context = document.context;
  const flate = context.flateStream.bind(context);
  context.flateStream = (contents, dict = {}) => {
    if (contents !== font) return flate(contents, dict);
    let compressed = compressed_fonts.get(font);
    if (!compressed) {
      compressed = flate(contents, dict);
      compressed_fonts.set(font, compressed);
    }
    return context.stream(compressed.contents, { ...dict, Filter: 'FlateDecode' });
  };
}

async function render(input: RenderInput): Promise<number[]> {
  const template = normalize_template(input.template);
  const bilingual = template.additionalLanguage === 'hr';
  const parts: Parts = {
    booking: input.booking,
    apartment: text_of(input.apartment),
    template,
    number: text_of(input.number),
    issueDate: input.issueDate,
    details: read_details(input.details),
    bilingual,
    label: (english, croatian) => document_label(bilingual, english, croatian),
    text: (key) => text_of(template[key]),
  };
  const document = await PDFDocument.create();
  document.registerFontkit(fontkit);
  reuse_compressed_font(document, input.font);
  // Embedded whole, under a fixed name: any character the font covers prints.
  const font = await document.embedFont(input.font, { subset: false, customName: 'NotoSans-Regular' });
  const drawing = new Drawing(document, font);
  if (input.kind === 'voucher') draw_voucher(drawing, parts);
  else draw_invoice(drawing, parts);
  await drawing.draw_signature(parts.text('signature'));
  return Array.from(await document.save());
}

/**
 * The PDF bytes as a list of integers, the form the command bridge carries. Whatever the
 * writer or a reader throws, an Error or a plain string, fails as an Error with its message.
 */
export async function render_document(input: RenderInput): Promise<number[]> {
  try {
    return await render(input);
  } catch (failure) {
    throw new Error(failure instanceof Error ? failure.message : String(failure), { cause: failure });
  }
}
