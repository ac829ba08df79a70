// Finding a person by their exact username while the user types: one
// lookup once the typing rests, and only the answer for the text now in
// the field is shown.
import { useEffect, useState } from "react";

import { useApp } from "../app";
import { readList } from "../server/jsonRead";
import { normalizeUser, type User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { createAnswerGate } from "./latestAnswer";

export const LOOKUP_DELAY_MS = 400;

export interface LookupState {
  results: User[];
  /** A lookup is waiting for the typing to rest or for the server. */
  running: boolean;
}

export const IDLE_LOOKUP: LookupState = { results: [], running: false };

export interface UsernameLookup {
  /** The lookup text changed (as typed). */
  change: (text: string) => void;
  /** The dialog closed: nothing pending lands any more. */
  dispose: () => void;
}

/**
 * One lookup 400 ms after the last change of the text; a change drops the
 * pending one and any answer still on its way, so only the answer for the
 * text in the field is ever shown. While a lookup waits the state says
 * running: "no result" is only claimed once the server has said so.
 */
export function createUsernameLookup(deps: {
  rpc: RpcCall;
  update(change: (previous: LookupState) => LookupState): void;
}): UsernameLookup {
  const gate = createAnswerGate();
  let timer: ReturnType<typeof setTimeout> | null = null;

  const stopPending = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    gate.cancel();
  };

  async function run(username: string): Promise<void> {
    timer = null;
    const ticket = gate.begin(username);
    let results: User[];
    try {
      const answer = await deps.rpc("findUserByUsername", { username });
      results = readList(answer.users, normalizeUser);
    } catch (error) {
      console.error("[Sidebar] findUserByUsername failed:", error);
      results = [];
    }
    if (ticket.current()) deps.update(() => ({ results, running: false }));
  }

  return {
    change(text) {
      stopPending();
      const username = text.trim();
      if (username === "") {
        deps.update(() => IDLE_LOOKUP);
        return;
      }
      deps.update((previous) => ({ ...previous, running: true }));
      timer = setTimeout(() => void run(username), LOOKUP_DELAY_MS);
    },
    dispose: stopPending,
  };
}

/** The lookup of the add-contact dialog; `change` is called with each new text of the field. */
export function useUsernameLookup(): LookupState & { change: (text: string) => void } {
  const { realtime } = useApp().services;
  const [state, setState] = useState<LookupState>(IDLE_LOOKUP);
  const [lookup] = useState(() =>
    createUsernameLookup({ rpc: (method, params) => realtime.rpc(method, params), update: setState }),
  );
  // Closing the dialog drops the lookup waiting and the answer on its way.
  useEffect(() => lookup.dispose, [lookup]);
  return { ...state, change: lookup.change };
}
