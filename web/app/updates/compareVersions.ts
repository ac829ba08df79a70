// Release numbers as the servers write them ("1.0.60", "1.0.60.1").

function positions(version: string): number[] {
  return version.split(".").map((part) => {
    const value = Number.parseInt(part, 10);
    return Number.isFinite(value) ? value : 0;
  });
}

/**
 * Below 0 when `a` is older than `b`, above 0 when newer, 0 when equal. A
 * position one of them lacks counts as 0, so "1.0.60" equals "1.0.60.0"
 * and is older than "1.0.60.1".
 */
export function compareVersions(a: string, b: string): number {
  const left = positions(a);
  const right = positions(b);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0);
    if (difference !== 0) return difference;
  }
  return 0;
}
