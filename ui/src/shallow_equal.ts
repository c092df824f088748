/**
 * True when both objects have the same own keys, each with the identical value. Counted rather
 * than listed: it runs for every record of every reload.
 */
export function shallow_equal(a: object, b: object): boolean {
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  let count = 0;
  for (const key in left) {
    if (!Object.hasOwn(left, key)) continue;
    if (left[key] !== right[key] || !Object.hasOwn(right, key)) return false;
    count += 1;
  }
  for (const key in right) if (Object.hasOwn(right, key)) count -= 1;
  return count === 0;
}
