import { afterEach, describe, expect, it } from 'vitest';
import { invoke, is_desktop_shell } from '../../src/bridge';
import { OUTSIDE_DESKTOP_MESSAGE, data_api, error_message } from '../../src/data_api';

type Page = { webkit?: unknown };
// The envelope rules hold for any name and arguments, also ones the command map does not type.
const invoke_untyped = invoke as unknown as (cmd: string, args?: object) => Promise<unknown>;
const page = globalThis as Page;

function install_bridge(answer: (message: unknown) => unknown): unknown[] {
  const sent: unknown[] = [];
  page.webkit = {
    messageHandlers: {
      keyfold: {
        postMessage: async (message: unknown) => {
          sent.push(message);
          return answer(message);
        },
      },
    },
  };
  return sent;
}

afterEach(() => {
  delete page.webkit;
});

describe('invoke', () => {
  it('posts {cmd, args} as JSON text and resolves with the value of an ok envelope, as object or as text', async () => {
    const sent = install_bridge(() => ({ ok: true, value: 42 }));
    expect(is_desktop_shell()).toBe(true);
    await expect(invoke_untyped('save_apartment', { apartment: { id: null } })).resolves.toBe(42);
    await expect(invoke('load_data')).resolves.toBe(42);
    expect(sent).toEqual(['{"cmd":"save_apartment","args":{"apartment":{"id":null}}}', '{"cmd":"load_data","args":{}}']);
    install_bridge(() => '{"ok":true,"value":null}');
    await expect(invoke('pricing_delete', { id: 3 })).resolves.toBeNull();
  });

  it.each([
    [{ ok: false, error: 'These dates overlap the reservation for <b>Ana</b>.' }, 'These dates overlap the reservation for <b>Ana</b>.'],
    ['{"ok":false,"error":"Database is unavailable. Restart Keyfold."}', 'Database is unavailable. Restart Keyfold.'],
    [{ ok: false, error: '' }, ''],
  ])('rejects with the plain message of %j', async (reply, message) => {
    install_bridge(() => reply);
    const failure = await invoke('load_data').catch((e: unknown) => e);
    expect(failure).toBe(message);
    expect(error_message(failure)).toBe(message);
  });

  it('rejects with a plain string when the shell itself refuses or answers nonsense', async () => {
    install_bridge(() => Promise.reject(new Error('Command load_dat not found')));
    expect(await invoke_untyped('load_dat').catch((e: unknown) => e)).toBe('Command load_dat not found');
    for (const reply of [undefined, 7, '{', { value: 1 }, '[true]', '{"ok":"yes"}', null]) {
      install_bridge(() => reply);
      expect(await invoke('load_data').catch((e: unknown) => e)).toBe('The desktop shell sent a reply that Keyfold cannot read.');
    }
  });
});

describe('data_api.load', () => {
  it('fails outside the desktop shell without touching any bridge', async () => {
    expect(is_desktop_shell()).toBe(false);
    const failure = await data_api.load().catch((e: unknown) => e);
    expect(error_message(failure)).toBe(OUTSIDE_DESKTOP_MESSAGE);
    expect(OUTSIDE_DESKTOP_MESSAGE.startsWith('Open Keyfold as a desktop app to access your local data. ')).toBe(true);
  });

  it('calls load_data inside it', async () => {
    const sent = install_bridge(() => ({ ok: true, value: { apartments: [], bookings: [], databasePath: '/x' } }));
    await expect(data_api.load()).resolves.toEqual({ apartments: [], bookings: [], databasePath: '/x' });
    expect(sent).toEqual(['{"cmd":"load_data","args":{}}']);
  });
});

describe('error_message', () => {
  it.each([
    [new Error('boom'), 'boom'],
    ['plain', 'plain'],
    [42, '42'],
    [null, 'null'],
  ])('of %j is %j', (failure, text) => {
    expect(error_message(failure)).toBe(text);
  });
});
