// The starred pane's list and what changes it: the search text, the tag
// filter and the workspace, pages of 30, removing a star and editing tags.
// Every list request is numbered and only the newest one may change the
// list, so an answer that arrives late for an older search, filter or
// workspace never replaces the list of the current one.
import type { RpcCall } from "../server/rpcCatalogue";
import { normalizeStarredMessage, normalizeStarTag } from "../server/records";
import type { StarredMessage, StarTag } from "../server/records";
import { readList, readNumber, readTrue } from "../server/jsonRead";
import { createStore, type Store } from "../widgets/createStore";
import { tagEditorText, tagsToSave } from "./starTags";

export const STARRED_PAGE_SIZE = 30;
export const STARRED_SEARCH_DELAY_MS = 300;

export interface StarTagEditor {
  messageId: string;
  text: string;
  saving: boolean;
}

export interface StarredState {
  entries: StarredMessage[];
  tags: StarTag[];
  selectedTagIds: string[];
  query: string;
  loading: boolean;
  /** The first page failed to load. */
  failed: boolean;
  hasMore: boolean;
  count: number;
  /** The one open tag editor, or null. */
  editor: StarTagEditor | null;
}

export interface StarredPaneModel {
  store: Store<StarredState>;
  /** Loads the first page and the tags at once; call again after `close`. */
  open(): void;
  /** Cancels the pending search; answers still under way change nothing. */
  close(): void;
  setQuery(text: string): void;
  toggleTag(tagId: string): void;
  clearTags(): void;
  /** A new workspace empties the list and searches at once. */
  setTenant(tenantId: string): void;
  /** The first page again with the current search and filter, and the tags (after a push, or retry). */
  reload(): void;
  loadMore(): void;
  remove(messageId: string): Promise<void>;
  openEditor(messageId: string): void;
  setEditorText(text: string): void;
  closeEditor(): void;
  saveEditor(): Promise<void>;
}

function initialState(): StarredState {
  return {
    entries: [],
    tags: [],
    selectedTagIds: [],
    query: "",
    loading: true,
    failed: false,
    hasMore: false,
    count: 0,
    editor: null,
  };
}

export function createStarredPane(rpc: RpcCall, initialTenantId: string): StarredPaneModel {
  const store = createStore<StarredState>(initialState());
  let tenantId = initialTenantId;
  let searchTimer: ReturnType<typeof setTimeout> | null = null;
  // The number of the newest list request (or of the newest change that
  // made the requests before it stale); only its answer applies.
  let listTurn = 0;
  let tagsTurn = 0;

  const cancelSearch = () => {
    if (searchTimer !== null) clearTimeout(searchTimer);
    searchTimer = null;
  };

  async function loadPage(offset: number): Promise<void> {
    const turn = ++listTurn;
    const { query, selectedTagIds } = store.get();
    store.update({ loading: true, failed: false });
    try {
      const answer = await rpc("getStarredMessages", {
        q: query.trim(),
        tag_ids: selectedTagIds,
        offset,
        limit: STARRED_PAGE_SIZE,
        tenant_id: tenantId,
      });
      if (turn !== listTurn) return;
      if (!Array.isArray(answer.starred)) throw new Error("the answer holds no starred list");
      const page = readList(answer.starred, normalizeStarredMessage);
      store.set((state) => ({
        ...state,
        entries: offset === 0 ? page : [...state.entries, ...page],
        count: readNumber(answer.count),
        hasMore: readTrue(answer.has_more),
      }));
    } catch (error) {
      console.error("[Starred] loading starred messages failed:", error);
      if (turn === listTurn && offset === 0) store.update({ failed: true });
    } finally {
      if (turn === listTurn) store.update({ loading: false });
    }
  }

  async function loadTags(): Promise<void> {
    const turn = ++tagsTurn;
    try {
      const answer = await rpc("getStarTags", {});
      if (!Array.isArray(answer.tags)) throw new Error("the answer holds no tag list");
      if (turn !== tagsTurn) return;
      const tags = readList(answer.tags, normalizeStarTag);
      const selected = store.get().selectedTagIds;
      const kept = selected.filter((id) => tags.some((tag) => tag.id === id));
      store.update({ tags, selectedTagIds: kept });
      // A selected tag that no longer exists would hold the filter with no
      // button left to clear it: it leaves the filter, and the list follows.
      if (kept.length !== selected.length) searchAgain(0);
    } catch (error) {
      console.error("[Starred] loading star tags failed:", error);
    }
  }

  /** The search, filter or workspace changed: what is under way is stale, the first page follows. */
  function searchAgain(delayMs: number): void {
    cancelSearch();
    listTurn += 1;
    if (delayMs === 0) {
      void loadPage(0);
      return;
    }
    searchTimer = setTimeout(() => {
      searchTimer = null;
      void loadPage(0);
    }, delayMs);
  }

  const reload = () => {
    void loadPage(0);
    void loadTags();
  };

  return {
    store,
    open: reload,
    close() {
      cancelSearch();
      listTurn += 1;
      tagsTurn += 1;
    },
    setQuery(text) {
      if (text === store.get().query) return;
      store.update({ query: text });
      searchAgain(STARRED_SEARCH_DELAY_MS);
    },
    toggleTag(tagId) {
      const selected = store.get().selectedTagIds;
      const next = selected.includes(tagId) ? selected.filter((id) => id !== tagId) : [...selected, tagId];
      store.update({ selectedTagIds: next });
      searchAgain(STARRED_SEARCH_DELAY_MS);
    },
    clearTags() {
      if (store.get().selectedTagIds.length === 0) return;
      store.update({ selectedTagIds: [] });
      searchAgain(STARRED_SEARCH_DELAY_MS);
    },
    setTenant(next) {
      if (next === tenantId) return;
      tenantId = next;
      store.update({ entries: [], count: 0, hasMore: false, loading: true, failed: false, editor: null });
      searchAgain(0);
    },
    reload,
    loadMore() {
      const { loading, hasMore, entries } = store.get();
      if (!loading && hasMore) void loadPage(entries.length);
    },
    async remove(messageId) {
      try {
        await rpc("unstarMessage", { message_id: messageId });
      } catch (error) {
        console.error("[Starred] removing the star failed:", error);
        return;
      }
      store.set((state) => ({
        ...state,
        entries: state.entries.filter((entry) => entry.id !== messageId),
        // Only an entry still listed counts: the list may be another workspace's by now.
        count: state.entries.some((entry) => entry.id === messageId) ? Math.max(0, state.count - 1) : state.count,
        editor: state.editor?.messageId === messageId ? null : state.editor,
      }));
      await loadTags();
    },
    openEditor(messageId) {
      const entry = store.get().entries.find((candidate) => candidate.id === messageId);
      if (entry === undefined) return;
      store.update({ editor: { messageId, text: tagEditorText(entry.tags.map((tag) => tag.name)), saving: false } });
    },
    setEditorText(text) {
      const editor = store.get().editor;
      if (editor !== null) store.update({ editor: { ...editor, text } });
    },
    closeEditor() {
      store.update({ editor: null });
    },
    async saveEditor() {
      const editor = store.get().editor;
      if (editor === null || editor.saving) return;
      const entry = store.get().entries.find((candidate) => candidate.id === editor.messageId);
      const names = tagsToSave(editor.text, entry?.tags.map((tag) => tag.name) ?? []);
      if (names === null) {
        store.update({ editor: null });
        return;
      }
      store.update({ editor: { ...editor, saving: true } });
      try {
        await rpc("setStarTags", { message_id: editor.messageId, tags: names });
      } catch (error) {
        console.error("[Starred] saving star tags failed:", error);
        const current = store.get().editor;
        if (current?.messageId === editor.messageId) store.update({ editor: { ...current, saving: false } });
        return;
      }
      if (store.get().editor?.messageId === editor.messageId) store.update({ editor: null });
      await loadPage(0);
      await loadTags();
    },
  };
}
