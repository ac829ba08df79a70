// The sidebar's one search text, shared by the boxes of every tab. It is
// emptied when the tab or the space changes; `query` is the trimmed text
// once it has rested for 300 ms ("" at once when the text is blank), and
// the tabs run their searches when it changes.
import { useCallback, useEffect, useState } from "react";

import type { Tab } from "../app";

export const SEARCH_DELAY_MS = 300;

export interface SidebarSearch {
  /** The text as typed (the chats filter uses it at once). */
  text: string;
  setText: (text: string) => void;
  /** The trimmed text after the delay; "" while blank. */
  query: string;
}

interface SearchState {
  /** The tab and space the text belongs to. */
  scope: string;
  text: string;
  settled: string;
}

export function useSidebarSearch(activeTab: Tab, spaceId: string): SidebarSearch {
  const scope = `${activeTab}\n${spaceId}`;
  const [state, setState] = useState<SearchState>({ scope, text: "", settled: "" });
  // A new tab or space starts with an empty box and no results.
  if (state.scope !== scope) setState({ scope, text: "", settled: "" });

  const trimmed = state.text.trim();
  useEffect(() => {
    if (trimmed === "") return;
    const timer = setTimeout(
      () => setState((current) => (current.text.trim() === trimmed ? { ...current, settled: trimmed } : current)),
      SEARCH_DELAY_MS,
    );
    return () => clearTimeout(timer);
  }, [trimmed, scope]);

  const setText = useCallback(
    (text: string) => setState((current) => ({ ...current, text, settled: text.trim() === "" ? "" : current.settled })),
    [],
  );
  return { text: state.scope === scope ? state.text : "", setText, query: state.scope === scope ? state.settled : "" };
}
