// The chats tab's message search on the server: run when the sidebar's
// settled search text changes, its answer shown only while it is the latest
// search and the user is still in the space it was made for.
import { useEffect, useState } from "react";

import { useApp } from "../app";
import { readList } from "../server/jsonRead";
import { normalizeMessage, type Message } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { createAnswerGate } from "./latestAnswer";

const MESSAGE_SEARCH_LIMIT = 20;

export interface MessageSearchState {
  results: Message[];
  /** The space the results were found in. */
  resultsSpace: string | null;
  searching: boolean;
}

export const NO_MESSAGE_SEARCH: MessageSearchState = { results: [], resultsSpace: null, searching: false };

export interface MessageSearchDeps {
  rpc: RpcCall;
  /**
   * The space on screen now, read again when an answer arrives; without it
   * the caller clears or searches anew on every switch, which makes the
   * searches before it stale.
   */
  currentSpace?: () => string;
  update: (change: Partial<MessageSearchState>) => void;
}

export interface MessageSearch {
  /** Searches the messages of `space` for `query` (already trimmed, not blank). */
  search(query: string, space: string): Promise<void>;
  /** Drops the results and every search still running (a blank text, another space). */
  clear(): void;
}

/**
 * Of two searches only the later one's answer is shown, whichever arrives
 * first, and the searching flag stays until that one has answered; a
 * failure keeps the results shown and is logged.
 */
export function createMessageSearch(deps: MessageSearchDeps): MessageSearch {
  const gate = createAnswerGate(deps.currentSpace);
  return {
    async search(query, space) {
      const ticket = gate.begin(space);
      deps.update({ searching: true });
      try {
        const answer = await deps.rpc("searchMessages", { q: query, limit: MESSAGE_SEARCH_LIMIT, tenant_id: space });
        if (ticket.current())
          deps.update({ results: readList(answer.messages, normalizeMessage), resultsSpace: space });
      } catch (error) {
        console.error("Failed to search messages:", error);
      } finally {
        if (ticket.current()) deps.update({ searching: false });
      }
    },
    clear() {
      gate.cancel();
      deps.update(NO_MESSAGE_SEARCH);
    },
  };
}

export interface MessageSearchView {
  results: Message[];
  searching: boolean;
}

/** The message search of the chats tab for the settled `query` ("" while blank) in `space`. */
export function useMessageSearch(query: string, space: string): MessageSearchView {
  const { realtime } = useApp().services;
  const [state, setState] = useState<MessageSearchState>(NO_MESSAGE_SEARCH);
  const [search] = useState(() =>
    createMessageSearch({
      rpc: (method, params) => realtime.rpc(method, params),
      update: (change) => setState((previous) => ({ ...previous, ...change })),
    }),
  );

  // A new space always clears or searches anew: either drops what is still on its way for the old one.
  useEffect(() => {
    if (query === "") search.clear();
    else void search.search(query, space);
  }, [search, query, space]);
  // Leaving the tab: an answer still on its way has nowhere to go.
  useEffect(() => () => search.clear(), [search]);

  return { results: state.resultsSpace === space ? state.results : [], searching: state.searching };
}
