// Which image a signature file holds, by its leading bytes: its name or its stated type may lie,
// and a stored signature the PDF writer cannot read would fail every later document.

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG = [0xff, 0xd8, 0xff];

function starts_with(bytes: Uint8Array, signature: number[]): boolean {
  return bytes.length >= signature.length && signature.every((byte, i) => bytes[i] === byte);
}

/** "image/png", "image/jpeg", or null for anything else. */
export function image_media_type(bytes: Uint8Array): 'image/png' | 'image/jpeg' | null {
  if (starts_with(bytes, PNG)) return 'image/png';
  if (starts_with(bytes, JPEG)) return 'image/jpeg';
  return null;
}
