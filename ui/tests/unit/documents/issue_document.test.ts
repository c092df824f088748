// The issuing flow reads the core's texts before it uses them: the settings, the prepared
// document and the snapshot stored with it. Unexpected text stops the run with a message that
// says what could not be read, before anything is rendered or stored.
import { describe, expect, it } from 'vitest';
import type { Invoke } from '../../../src/bridge';
import { issue_document, type IssuePorts } from '../../../src/documents/issue_document';
import type { DocumentKind, RenderInput } from '../../../src/documents/render_document';
import { booking } from './document_fixtures';

const TEMPLATE = JSON.stringify({ 'Owner name': 'Ivo Ivić', 'Property address': 'Obala 1, Split' });
const RENDERED = [37, 80, 68, 70];
const STORED_BOOKING = booking({ guest: 'Stored Guest', arrival: '2026-06-01', departure: '2026-06-03' });

/** The JSON reader's own message for `text`. */
function reader_message(text: string): string {
  try {
    JSON.parse(text);
  } catch (failure) {
    return (failure as Error).message;
  }
  throw new Error(`${text} is JSON`);
}

/** A run against a core that answers `template_load` and `document_prepare` as given. */
async function run(kind: DocumentKind, prepare_reply: unknown, template_reply: unknown = TEMPLATE) {
  const commands: string[] = [];
  const rendered: Omit<RenderInput, 'font'>[] = [];
  const invoke = (async (cmd: string, args?: { bytes?: number[] }) => {
    commands.push(cmd);
    if (cmd === 'template_load') return template_reply;
    if (cmd === 'document_prepare') return prepare_reply;
    if (cmd === 'voucher_complete' || cmd === 'document_complete') return args!.bytes;
    if (cmd === 'export_pdf') return true;
    throw `unexpected command ${cmd}`;
  }) as Invoke;
  const ports: IssuePorts = {
    invoke,
    render: async (input) => {
      rendered.push(input);
      return RENDERED;
    },
    today: () => '2026-07-05',
  };
  const request = { booking: booking({ depositCents: 0 }), apartment: 'Sea View', guestAddress: '', advanceDueDate: '', kind, email: false };
  const outcome = await issue_document(ports, request).then(
    (status) => ({ status }),
    (failure: unknown) => ({ failure: failure instanceof Error ? failure.message : failure }),
  );
  return { outcome, commands, rendered };
}

const prepared = (fields: Record<string, unknown>) => JSON.stringify({ bytes: null, id: 7, snapshot: '{}', ...fields });
const PREPARED = 'The prepared document cannot be read: ';
const STORED = 'The stored document snapshot cannot be read: ';

describe('issue_document with text it cannot read', () => {
  it.each([
    ['a prepared document that is not JSON', 'voucher', 'prepared: {', PREPARED + reader_message('prepared: {')],
    ['a prepared document that is not text', 'voucher', 42, `${PREPARED}it is not text.`],
    ['a prepared document that is no object', 'invoice', '[7]', `${PREPARED}it is not a JSON object.`],
    ['an id given as text', 'voucher', prepared({ id: '7' }), `${PREPARED}its id is not an integer.`],
    ['an id with a fraction', 'invoice', prepared({ id: 7.5 }), `${PREPARED}its id is not an integer.`],
    ['a snapshot that is an object, not text', 'voucher', prepared({ snapshot: {} }), `${PREPARED}its snapshot is not text.`],
    ['no bytes key', 'invoice', JSON.stringify({ id: 7, snapshot: '{}' }), `${PREPARED}its bytes are neither null nor a list of byte values.`],
    ['bytes beyond a byte', 'invoice', prepared({ bytes: [37, 256] }), `${PREPARED}its bytes are neither null nor a list of byte values.`],
    ['bytes given as Base64 text', 'invoice', prepared({ bytes: 'JVBERi0=' }), `${PREPARED}its bytes are neither null nor a list of byte values.`],
    ['a stored snapshot that is not JSON', 'voucher', prepared({ snapshot: '{"issueDate":' }), STORED + reader_message('{"issueDate":')],
    ['an invoice to draw from a snapshot without a reservation', 'invoice', prepared({ snapshot: '{"issueDate":"2026-06-01"}' }), `${STORED}it holds no reservation.`],
    ['an invoice to draw from a snapshot that is no object', 'invoice', prepared({ snapshot: '"invoice"' }), `${STORED}it holds no reservation.`],
  ] as const)('%s stops the run before anything is rendered or stored', async (_name, kind, reply, message) => {
    const { outcome, commands, rendered } = await run(kind, reply);
    expect(outcome).toStrictEqual({ failure: message });
    expect(commands).toStrictEqual(['template_load', 'document_prepare']);
    expect(rendered).toStrictEqual([]);
  });

  it.each([
    ['not JSON', '{"Owner name":', `The document settings cannot be read: ${reader_message('{"Owner name":')}`],
    ['not text', null, 'The document settings cannot be read: it is not text.'],
  ])('settings that are %s stop the run before the core prepares anything', async (_name, reply, message) => {
    const { outcome, commands } = await run('voucher', prepared({}), reply);
    expect(outcome).toStrictEqual({ failure: message });
    expect(commands).toStrictEqual(['template_load']);
  });
});

describe('issue_document with what it can read', () => {
  it('issues a voucher whose stored snapshot holds neither a reservation nor an issue date, as of today', async () => {
    const { outcome, commands, rendered } = await run('voucher', prepared({ snapshot: '{"details":[]}' }));
    expect(outcome).toStrictEqual({ status: 'PDF saved.' });
    expect(commands).toStrictEqual(['template_load', 'document_prepare', 'voucher_complete', 'export_pdf']);
    expect(rendered).toMatchObject([{ booking: booking({ depositCents: 0 }), number: '7/2026', issueDate: '2026-07-05' }]);
  });

  it('draws an invoice from the stored reservation, and hands on stored bytes without drawing', async () => {
    const snapshot = JSON.stringify({ booking: STORED_BOOKING, apartment: 'Old Name', template: {}, issueDate: '2025-12-30', details: {} });
    const drawn = await run('invoice', prepared({ snapshot }));
    expect(drawn.outcome).toStrictEqual({ status: 'PDF saved.' });
    expect(drawn.rendered).toMatchObject([{ booking: STORED_BOOKING, apartment: 'Old Name', number: '7/2025', issueDate: '2025-12-30' }]);

    // Stored bytes need no reservation to draw from.
    for (const stored_snapshot of [snapshot, '{"issueDate":"2025-12-30"}']) {
      const stored = await run('invoice', prepared({ snapshot: stored_snapshot, bytes: [37, 80] }));
      expect(stored.outcome).toStrictEqual({ status: 'PDF saved.' });
      expect(stored.commands).toStrictEqual(['template_load', 'document_prepare', 'export_pdf']);
      expect(stored.rendered).toStrictEqual([]);
    }
  });
});
