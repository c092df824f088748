// The page's copy of the document font, decoded once from the script itself.
import base64 from 'virtual:noto-sans-regular';

let bytes: Uint8Array | null = null;

export function noto_sans_bytes(): Uint8Array {
  if (bytes === null) {
    const binary = atob(base64);
    bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}
