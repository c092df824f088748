import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { COMMAND_ARGUMENT_KEYS } from '../../src/commands';

const CORE_LIBRARY = fileURLToPath(new URL('../../../src/lib', import.meta.url));

// The core's table lives in one command_table.cpp somewhere under src/lib.
function find_command_table(folder: string): string | null {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isFile() && entry.name === 'command_table.cpp') return path;
    if (entry.isDirectory()) {
      const found = find_command_table(path);
      if (found) return found;
    }
  }
  return null;
}

/** Each row of the core's table, {"name", takes_state, {{"key", kind}, ...}, ...}, as name and keys. */
function read_core_commands(source: string): Array<[string, string[]]> {
  const row = /\{\s*"([a-z_]+)"\s*,\s*(?:true|false)\s*,\s*\{((?:\s*\{\s*"[A-Za-z]+"\s*,\s*\w+\s*\}\s*,?)*)\s*\}/g;
  return [...source.matchAll(row)].map((match) => [match[1], [...match[2].matchAll(/"([A-Za-z]+)"/g)].map((key) => key[1])]);
}

describe('the command map', () => {
  const table_file = find_command_table(CORE_LIBRARY);

  it('names every command of the core with its argument keys in the order the core reads them', () => {
    expect(table_file, `no command_table.cpp under ${CORE_LIBRARY}`).not.toBeNull();
    const core = read_core_commands(readFileSync(table_file!, 'utf8'));
    expect(core.length).toBeGreaterThan(0);
    expect(Object.entries(COMMAND_ARGUMENT_KEYS).map(([name, keys]) => [name, [...keys]])).toEqual(core);
  });

  it('reads rows in the table\'s layout, over several lines and with and without arguments', () => {
    const source = `
      {"load_data", true, {}, main_thread, load_data_command},
      {"pricing_quote", true, {{"apartmentId", integer}, {"arrival", text},
       {"departure", text}}, main_thread,
       pricing_quote_command},
      {"email_pdf", false, {{"bytes", byte_array}}, main_thread, email_pdf_command},`;
    expect(read_core_commands(source)).toEqual([
      ['load_data', []],
      ['pricing_quote', ['apartmentId', 'arrival', 'departure']],
      ['email_pdf', ['bytes']],
    ]);
  });
});
