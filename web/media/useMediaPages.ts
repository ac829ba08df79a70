// The pages of one media tab over getChannelMedia. Each first page takes a
// new generation and an answer of an older generation is dropped, so a
// slow answer for a tab the user already left never shows under another.
// Loaded pages are kept per tab while the conversation stays the same.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

import type { RealtimeClient } from "../server/realtimeClient";
import { readList } from "../server/jsonRead";
import { normalizeMessage, type Message } from "../server/records";

export const MEDIA_TABS = ["media", "file", "music", "link"] as const;
export type MediaTab = (typeof MEDIA_TABS)[number];
export const MEDIA_PAGE_SIZE = 30;

export type MediaRpc = Pick<RealtimeClient, "rpc">;

export interface MediaPages {
  messages: Message[];
  loading: boolean;
  hasMore: boolean;
  failed: boolean;
}

interface CacheEntry {
  messages: Message[];
  hasMore: boolean;
}

interface PageCache {
  channelId: string;
  tabs: Map<MediaTab, CacheEntry>;
}

const FIRST_VIEW: MediaPages = { messages: [], loading: true, hasMore: true, failed: false };

/** The pages shown, with the conversation and tab they belong to. */
interface ShownPages extends MediaPages {
  of: string;
}

/** `list` with the page's messages that it does not hold yet (a page may overlap when new messages arrived). */
function appendNew(list: readonly Message[], page: readonly Message[]): Message[] {
  const known = new Set(list.map((message) => message.id));
  return [...list, ...page.filter((message) => !known.has(message.id))];
}

export function useMediaPages(rpc: MediaRpc, channelId: string, tab: MediaTab): MediaPages & { loadMore(): void } {
  const of = `${channelId} ${tab}`;
  const [view, setView] = useState<ShownPages>({ ...FIRST_VIEW, of });
  // The list as last shown, read by "Load more" for its offset.
  const shown = useRef<ShownPages>({ ...FIRST_VIEW, of });
  const generation = useRef(0);
  const cache = useRef<PageCache>({ channelId, tabs: new Map() });

  const show = useCallback(
    (next: MediaPages) => {
      shown.current = { ...next, of };
      setView(shown.current);
    },
    [of],
  );

  const request = useCallback(
    (ticket: number, offset: number) => {
      show({ ...shown.current, loading: true });
      const current = () => ticket === generation.current;
      rpc
        .rpc("getChannelMedia", { channel_id: channelId, media_type: tab, offset, limit: MEDIA_PAGE_SIZE })
        .then((answer) => {
          if (!current()) return;
          const page = readList(answer.messages, normalizeMessage);
          const messages = offset === 0 ? page : appendNew(shown.current.messages, page);
          const hasMore = answer.has_more === true;
          cache.current.tabs.set(tab, { messages, hasMore });
          show({ messages, hasMore, loading: false, failed: false });
        })
        .catch((error: unknown) => {
          console.error("[MediaBrowser] getChannelMedia failed:", error);
          if (current()) show({ ...shown.current, loading: false, failed: true });
        });
    },
    [rpc, channelId, tab, show],
  );

  // Before the paint: a tab from the cache shows at once, without a frame of "Loading".
  useLayoutEffect(() => {
    if (cache.current.channelId !== channelId) cache.current = { channelId, tabs: new Map() };
    const cached = cache.current.tabs.get(tab);
    // Whatever is still on its way belongs to the tab or conversation left behind.
    const ticket = ++generation.current;
    if (cached !== undefined) {
      show({ messages: cached.messages, hasMore: cached.hasMore, loading: false, failed: false });
      return;
    }
    show(FIRST_VIEW);
    request(ticket, 0);
  }, [channelId, tab, request, show]);

  useEffect(
    () => () => {
      generation.current++;
    },
    [],
  );

  const loadMore = useCallback(() => {
    if (shown.current.loading) return;
    request(generation.current, shown.current.messages.length);
  }, [request]);

  // Until the effect above has run for a new tab or conversation, the pages
  // still belong to the last one: they must not show under the new tab.
  return { ...(view.of === of ? view : FIRST_VIEW), loadMore };
}
