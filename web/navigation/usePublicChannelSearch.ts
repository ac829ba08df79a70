// The "Team chats" tab's server search: the workspace's public rooms whose
// name or description holds the settled search text. An answer that comes
// back after the user moved to another space, cleared the box or typed a
// newer search is dropped, so it never shows under the wrong text.
import { useEffect, useState } from "react";

import { useApp } from "../app";
import { readList } from "../server/jsonRead";
import { normalizeChannel, type Channel } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { useAnswerGate, type AnswerTicket } from "./latestAnswer";

export const PUBLIC_SEARCH_LIMIT = 30;

export interface PublicChannelSearchState {
  results: Channel[];
  /** A search is on its way to the server. */
  searching: boolean;
}

const NOTHING_SEARCHED: PublicChannelSearchState = { results: [], searching: false };

/**
 * One search. A failure keeps the results shown until then; only the
 * current request may show its answer or end the searching flag.
 */
export async function searchPublicChannelsForQuery(
  rpc: RpcCall,
  query: string,
  ticket: AnswerTicket,
  show: (change: Partial<PublicChannelSearchState>) => void,
): Promise<void> {
  show({ searching: true });
  try {
    const answer = await rpc("searchPublicChannels", { query, limit: PUBLIC_SEARCH_LIMIT });
    if (!ticket.current()) return;
    show({ results: readList(answer.channels, normalizeChannel), searching: false });
  } catch (error) {
    console.error("Failed to search public channels:", error);
    if (ticket.current()) show({ searching: false });
  }
}

/** `query` is the trimmed text once it has rested ("" while the box is blank). */
export function usePublicChannelSearch(space: string, query: string): PublicChannelSearchState {
  const { realtime } = useApp().services;
  const gate = useAnswerGate(space);
  const [state, setState] = useState<PublicChannelSearchState>(NOTHING_SEARCHED);
  // A cleared box (a tab or space change clears it too) empties the results at once.
  if (query === "" && state !== NOTHING_SEARCHED) setState(NOTHING_SEARCHED);

  useEffect(() => {
    if (query === "") {
      gate.cancel();
      return;
    }
    const ticket = gate.begin(space);
    void searchPublicChannelsForQuery(
      (method, params) => realtime.rpc(method, params),
      query,
      ticket,
      (change) => setState((previous) => ({ ...previous, ...change })),
    );
  }, [gate, query, realtime, space]);

  return query === "" ? NOTHING_SEARCHED : state;
}
