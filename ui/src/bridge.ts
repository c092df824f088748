// The one way into the core: the desktop shell's "keyfold" script message handler. It
// answers every message with the envelope {ok, value} or {ok: false, error}.
import type { ArgumentsParameter, CommandName, CommandReply } from './commands';
import { is_json_object } from './json_text';

interface BridgeHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface Envelope {
  ok: boolean;
  value?: unknown;
  error?: unknown;
}

function bridge_handler(): BridgeHandler | undefined {
  const page = globalThis as { webkit?: { messageHandlers?: { keyfold?: BridgeHandler } } };
  return page.webkit?.messageHandlers?.keyfold;
}

/** True inside the desktop shell, where the command bridge exists. */
export function is_desktop_shell(): boolean {
  return bridge_handler() !== undefined;
}

const UNREADABLE_REPLY = 'The desktop shell sent a reply that Keyfold cannot read.';

function read_envelope(reply: unknown): Envelope {
  let envelope: unknown = reply;
  if (typeof reply === 'string') {
    try {
      envelope = JSON.parse(reply);
    } catch {
      throw UNREADABLE_REPLY;
    }
  }
  if (!is_json_object(envelope) || typeof envelope.ok !== 'boolean') throw UNREADABLE_REPLY;
  return { ok: envelope.ok, value: envelope.value, error: envelope.error };
}

/** The signature of `invoke`, for code that takes the bridge as a port. */
export type Invoke = <N extends CommandName>(cmd: N, ...args: ArgumentsParameter<N>) => Promise<CommandReply<N>>;

/**
 * Calls a command of the command map; resolves with its reply or rejects with the core's
 * message text itself (a plain string), which the interface shows unchanged.
 */
export const invoke: Invoke = async (cmd, ...rest) => {
  const args = rest[0] ?? {};
  const handler = bridge_handler();
  if (!handler) throw 'Keyfold’s command bridge is not available outside the desktop app.';
  let envelope: Envelope;
  try {
    // The message goes as its JSON text, one string for the shell to read: PDF bytes would
    // otherwise cross over as a script value per byte. The shell answers likewise.
    envelope = read_envelope(await handler.postMessage(JSON.stringify({ cmd, args })));
  } catch (failure) {
    throw typeof failure === 'string' ? failure : failure instanceof Error ? failure.message : String(failure);
  }
  if (envelope.ok) return envelope.value as CommandReply<typeof cmd>;
  throw typeof envelope.error === 'string' ? envelope.error : String(envelope.error);
};
