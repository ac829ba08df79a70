// Searching the open channel's messages: the query, the results, the
// search running and the active result, in one store per open search bar.
// Every search is numbered and only the newest one's answer is shown, so a
// slow answer for an earlier query never replaces the results of a later one.
import { normalizeMessage, type Message, type Wire } from "../server/records";
import type { RpcParams } from "../server/rpcCatalogue";
import { createStore, type Store } from "../widgets/createStore";
import { cutText, LINE_TEXT_LIMIT } from "../widgets/textCut";

export const SEARCH_RESULT_LIMIT = 50;
/** Characters of a result's text shown in the list. */
export const RESULT_TEXT_LENGTH = 80;

export interface ChannelSearchState {
  query: string;
  results: readonly Message[];
  searching: boolean;
  /** -1 for none. */
  activeIndex: number;
}

export type SearchMessages = (params: RpcParams<"searchMessages">) => Promise<Wire<{ messages: Message[] }>>;

export interface ChannelSearch {
  store: Store<ChannelSearchState>;
  setQuery: (query: string) => void;
  /** Searches for the current query; a blank one empties the results. */
  search: () => Promise<void>;
  /** Moves the active result by `delta`, kept within the results. */
  moveActive: (delta: 1 | -1) => void;
  setActive: (index: number) => void;
  /** Answers still on their way are dropped from now on. */
  dispose: () => void;
}

const EMPTY: ChannelSearchState = { query: "", results: [], searching: false, activeIndex: -1 };

/** The text a result shows: its first 80 characters (whole characters, never half a pair). */
export function resultText(content: string): string {
  // Counting the characters of a whole long text would walk all of it.
  const characters = Array.from(cutText(content, LINE_TEXT_LIMIT).text);
  return characters.length <= RESULT_TEXT_LENGTH ? content : characters.slice(0, RESULT_TEXT_LENGTH).join("");
}

/** Cmd/Ctrl+F, the key that opens the search from anywhere in the window. */
export function isSearchShortcut(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey">): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "f";
}

function messagesOf(answer: Wire<{ messages: Message[] }> | null | undefined): Message[] {
  const list = answer?.messages;
  if (!Array.isArray(list)) return [];
  return list.map((raw) => normalizeMessage(raw)).filter((message): message is Message => message !== null);
}

export function createChannelSearch(channelId: string, searchMessages: SearchMessages): ChannelSearch {
  const store = createStore<ChannelSearchState>(EMPTY);
  /** The number of the newest search; answers of any other are stale. */
  let newest = 0;

  const search = async () => {
    const number = ++newest;
    const query = store.get().query.trim();
    if (query === "") {
      store.update({ results: [], searching: false, activeIndex: -1 });
      return;
    }
    store.update({ searching: true, activeIndex: -1 });
    let results: Message[];
    try {
      results = messagesOf(await searchMessages({ channel_id: channelId, q: query, limit: SEARCH_RESULT_LIMIT }));
    } catch (error) {
      if (number === newest) console.warn("[Search] searchMessages failed:", error);
      results = [];
    }
    if (number !== newest) return;
    store.update({ results: results.reverse(), searching: false });
  };

  return {
    store,
    setQuery: (query) => store.update({ query, activeIndex: -1 }),
    search,
    moveActive: (delta) => {
      const { activeIndex, results } = store.get();
      if (results.length === 0) return;
      const next = Math.min(results.length - 1, Math.max(0, activeIndex + delta));
      if (next !== activeIndex) store.update({ activeIndex: next });
    },
    setActive: (index) => {
      if (index >= -1 && index < store.get().results.length) store.update({ activeIndex: index });
    },
    dispose: () => {
      newest += 1;
    },
  };
}
