// The core's commands as the page calls them: each name with its arguments and its reply.
// `invoke` takes only these, so a misspelt command, a missing argument or a wrongly typed
// reply fails the type check; a unit test holds the names and argument keys to the core's
// own command table.
import type { Apartment, Booking, LoadedData, Period, PricingData, Quote, Rate } from './records';

/** Bytes as the bridge carries them: a JSON array of integers 0 to 255. */
export type ByteArray = number[];

type NoArguments = Record<never, never>;

export interface CommandMap {
  load_data: { args: NoArguments; reply: LoadedData };
  save_apartment: { args: { apartment: Apartment }; reply: number };
  save_booking: { args: { booking: Booking }; reply: number };
  pricing_load: { args: NoArguments; reply: PricingData };
  pricing_save: { args: { period: Period; rates: Rate[] }; reply: number };
  pricing_delete: { args: { id: number }; reply: null };
  pricing_quote: { args: { apartmentId: number; arrival: string; departure: string }; reply: Quote };
  advance_save: { args: { percentBps: number }; reply: null };
  template_load: { args: NoArguments; reply: string };
  template_save: { args: { value: string }; reply: null };
  // The reply is the JSON text of the prepared document: {"bytes": ByteArray | null, "id", "snapshot"}.
  document_prepare: { args: { bookingId: number; kind: 'voucher' | 'invoice'; snapshot: string }; reply: string };
  voucher_complete: { args: { id: number; snapshot: string; bytes: ByteArray }; reply: ByteArray };
  document_complete: { args: { id: number; bytes: ByteArray }; reply: ByteArray };
  email_pdf: { args: { bytes: ByteArray; filename: string; email: string }; reply: null };
  // False when the save dialog was cancelled.
  export_pdf: { args: { bytes: ByteArray; filename: string }; reply: boolean };
  // The written or restored path; null when the dialog was cancelled.
  backup_export: { args: NoArguments; reply: string | null };
  backup_restore: { args: NoArguments; reply: string | null };
  backup_auto_save: { args: { folder: string }; reply: string };
  backup_select_auto_folder: { args: NoArguments; reply: string | null };
}

export type CommandName = keyof CommandMap;
export type CommandArguments<N extends CommandName> = CommandMap[N]['args'];
export type CommandReply<N extends CommandName> = CommandMap[N]['reply'];

/** The argument list after the name: optional for a command that takes no arguments. */
export type ArgumentsParameter<N extends CommandName> = keyof CommandArguments<N> extends never
  ? [args?: CommandArguments<N>]
  : [args: CommandArguments<N>];

/** The argument keys of every command, in the order the core reads them. */
export const COMMAND_ARGUMENT_KEYS = {
  load_data: [],
  save_apartment: ['apartment'],
  save_booking: ['booking'],
  pricing_load: [],
  pricing_save: ['period', 'rates'],
  pricing_delete: ['id'],
  pricing_quote: ['apartmentId', 'arrival', 'departure'],
  advance_save: ['percentBps'],
  template_load: [],
  template_save: ['value'],
  document_prepare: ['bookingId', 'kind', 'snapshot'],
  voucher_complete: ['id', 'snapshot', 'bytes'],
  document_complete: ['id', 'bytes'],
  email_pdf: ['bytes', 'filename', 'email'],
  export_pdf: ['bytes', 'filename'],
  backup_export: [],
  backup_restore: [],
  backup_auto_save: ['folder'],
  backup_select_auto_folder: [],
} as const satisfies { [N in CommandName]: readonly (keyof CommandArguments<N>)[] };

// The type check fails when a command's listed keys and its argument type name different keys.
type SameKeys<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
type KeysAgree = {
  [N in CommandName]: SameKeys<keyof CommandArguments<N>, (typeof COMMAND_ARGUMENT_KEYS)[N][number]>;
}[CommandName];
const keys_agree: false extends KeysAgree ? never : true = true;
void keys_agree;
