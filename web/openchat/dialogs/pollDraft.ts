// The rules of a poll being composed: what may be sent and what is sent.
export const POLL_MIN_OPTIONS = 2;
export const POLL_MAX_OPTIONS = 10;

/** The options worth sending: trimmed, empty ones left out, in their order. */
export function filledPollOptions(options: readonly string[]): string[] {
  return options.map((option) => option.trim()).filter((option) => option !== "");
}

export function pollReady(question: string, options: readonly string[]): boolean {
  return question.trim() !== "" && filledPollOptions(options).length >= POLL_MIN_OPTIONS;
}
