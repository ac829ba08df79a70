// Nothing but the stylesheet: for tests of tokens and base rules.
export function EmptyScreen() {
  return null;
}
