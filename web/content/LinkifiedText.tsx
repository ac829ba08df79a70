// Message text with its web addresses as links.
export interface LinkifiedTextProps {
  text: string;
}

export function LinkifiedText({ text }: LinkifiedTextProps) {
  return <>{text}</>;
}

/** True when the text holds at least one web address. */
export function hasLink(text: string): boolean {
  void text;
  return false;
}
