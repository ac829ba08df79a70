// Field limits, counted in Unicode code points (an emoji of one code point
// counts once although it takes two UTF-16 units).

export const OPEN_CHAT_FIELD_LIMITS = { nickname: 20, roomName: 30, roomDescription: 200 } as const;
export const OPEN_CHAT_REPORT_DETAIL_LIMIT = 500;
export const OPEN_CHAT_POLL_QUESTION_LIMIT = 100;
export const OPEN_CHAT_POLL_OPTION_LIMIT = 50;

export function codePointLength(text: string): number {
  return [...text].length;
}

/** The text cut to `limit` code points. */
export function cutToCodePoints(text: string, limit: number): string {
  return [...text].slice(0, limit).join("");
}
