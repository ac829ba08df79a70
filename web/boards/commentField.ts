// The comment field grows like the composer's, only taller.
import { growField } from "../conversation";

/** The field grows with its text up to this height (px), then scrolls. */
export const BOARD_COMMENT_MAX_HEIGHT = 140;

/** Sizes `field` to its text; answers its line count. */
export function growCommentField(field: HTMLTextAreaElement): number {
  return growField(field, BOARD_COMMENT_MAX_HEIGHT);
}
