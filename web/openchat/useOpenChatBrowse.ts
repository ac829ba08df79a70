// The browse list of the tab, as React state over one browse session per
// mounted tab.
import { useEffect, useState } from "react";

import { createBrowseSession, NO_BROWSE_RESULTS, type BrowseResults } from "./openChatBrowse";
import { openChatStore } from "./store";

export interface OpenChatBrowse extends BrowseResults {
  loadMore: () => void;
}

/**
 * `query` is the trimmed search text; `joinedKey` changes whenever the set
 * of joined rooms does (a room just joined leaves the results). Nothing is
 * asked while `enabled` is false (before consent).
 */
export function useOpenChatBrowse(enabled: boolean, query: string, joinedKey: string): OpenChatBrowse {
  const [results, setResults] = useState<BrowseResults>(NO_BROWSE_RESULTS);
  const [session] = useState(() =>
    createBrowseSession((text, offset) => openChatStore.browse(text, offset), setResults),
  );

  useEffect(() => () => session.dispose(), [session]);

  useEffect(() => {
    if (enabled) session.queryChanged(query);
  }, [enabled, joinedKey, query, session]);

  return { ...results, loadMore: () => session.loadMore() };
}
