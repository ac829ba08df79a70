// The editors' answer to a finished row drag or an arrow key on a handle.

/** The rows with the one at `from` moved to `to`; the same rows when either lies outside or they are equal. */
export function moveRow<T>(rows: readonly T[], from: number, to: number): readonly T[] {
  const inside = (index: number) => Number.isInteger(index) && index >= 0 && index < rows.length;
  if (from === to || !inside(from) || !inside(to)) return rows;
  const moved = [...rows];
  const [row] = moved.splice(from, 1);
  moved.splice(to, 0, row);
  return moved;
}
