// Answers that arrive late must not land in the wrong place: a request made
// for one space is dropped once the user has moved to another, and of two
// requests of one kind only the later one's answer is shown.
import { useEffect, useState } from "react";

export interface AnswerTicket {
  /** The space the request was made for. */
  readonly space: string;
  /** True while this is the latest request of its kind and the user is still in its space. */
  current(): boolean;
}

export interface AnswerGate {
  /** Marks a new request of this kind for `space`; earlier tickets stop being current. */
  begin(space: string): AnswerTicket;
  /** Drops every outstanding request (a cleared search, a closed dialog). */
  cancel(): void;
}

/**
 * `currentSpace`, when given, is read when an answer arrives, so a switch
 * made meanwhile counts; without it the caller cancels on a switch.
 */
export function createAnswerGate(currentSpace?: () => string): AnswerGate {
  let latest = 0;
  return {
    begin(space) {
      latest += 1;
      const mine = latest;
      return { space, current: () => mine === latest && (currentSpace === undefined || currentSpace() === space) };
    },
    cancel() {
      latest += 1;
    },
  };
}

/**
 * One gate per component and kind of request. Leaving the space (or the
 * component going away) drops every request made until then.
 */
export function useAnswerGate(space: string): AnswerGate {
  const [gate] = useState(() => createAnswerGate());
  useEffect(() => () => gate.cancel(), [gate, space]);
  return gate;
}
