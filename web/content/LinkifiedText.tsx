// Message text with its web addresses as links.
import "./systemBubbles.css";

import { useMessageLinkClick } from "./messageLinks";

/**
 * A web address in message text: the scheme, then everything up to the next
 * white space or "<", trailing punctuation included.
 */
export const URL_PATTERN = /https?:\/\/[^\s<]+/g;

export type TextPiece = { kind: "text" | "link"; text: string };

/** The text cut into plain runs and addresses, in order. */
export function splitLinks(text: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  let at = 0;
  for (const match of text.matchAll(URL_PATTERN)) {
    if (match.index > at) pieces.push({ kind: "text", text: text.slice(at, match.index) });
    pieces.push({ kind: "link", text: match[0] });
    at = match.index + match[0].length;
  }
  if (at < text.length) pieces.push({ kind: "text", text: text.slice(at) });
  return pieces;
}

/** True when the text holds at least one web address. */
export function hasLink(text: string): boolean {
  return new RegExp(URL_PATTERN.source).test(text);
}

export interface LinkifiedTextProps {
  text: string;
}

export function LinkifiedText({ text }: LinkifiedTextProps) {
  const handlers = useMessageLinkClick();
  if (!hasLink(text)) return <>{text}</>;
  return (
    <>
      {splitLinks(text).map((piece, index) =>
        piece.kind === "text" ? (
          <span key={index}>{piece.text}</span>
        ) : (
          <a
            key={index}
            className="message-link"
            href={piece.text}
            target="_blank"
            rel="noopener noreferrer"
            {...handlers}
          >
            {piece.text}
          </a>
        ),
      )}
    </>
  );
}
