// The search bar over the message list: a field searched on Enter or the
// button (never while typing), the results under it with one active, the
// arrow keys moving through them, and a chosen result jumped to in the list.
// It is mounted while the view's search is open, so opening starts empty.
import clsx from "clsx";
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import { useStore } from "../widgets/createStore";
import { createChannelSearch, isSearchShortcut, resultText, type SearchMessages } from "./channelSearch";
import type { ChatViewStore } from "./chatViewStore";
import { senderName } from "./messageRows";
import { formatTimeOfDay } from "./messageRowsTime";
import "./ChannelSearchBar.css";

export interface ChannelSearchBarProps {
  view: ChatViewStore;
  channelId: string;
  searchMessages: SearchMessages;
  /** Jumps the list to a result. */
  onOpenResult: (messageId: string) => void;
}

/** Focuses the element on the next frame; the returned function cancels that. */
function focusNextFrame(element: { current: HTMLElement | null }): () => void {
  const frame = requestAnimationFrame(() => element.current?.focus());
  return () => cancelAnimationFrame(frame);
}

/**
 * Cmd/Ctrl+F anywhere in the window opens the view's search bar, even from
 * the composer (taken before the focused field sees the key).
 */
export function useChannelSearchShortcut(view: ChatViewStore): void {
  useEffect(() => {
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      if (!isSearchShortcut(event)) return;
      event.preventDefault();
      if (!view.get().searchOpen) view.update({ searchOpen: true });
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [view]);
}

export function ChannelSearchBar({ view, channelId, searchMessages, onOpenResult }: ChannelSearchBarProps) {
  const { t } = useTranslation();
  const [search] = useState(() => createChannelSearch(channelId, searchMessages));
  const { query, results, searching, activeIndex } = useStore(search.store);
  const field = useRef<HTMLInputElement>(null);
  const activeItem = useRef<HTMLButtonElement>(null);

  useEffect(() => () => search.dispose(), [search]);
  useEffect(() => focusNextFrame(field), []);
  // The shortcut again while the bar is open takes the focus back to its field.
  useEffect(() => {
    let cancel: (() => void) | null = null;
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      if (!isSearchShortcut(event)) return;
      cancel?.();
      cancel = focusNextFrame(field);
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      cancel?.();
    };
  }, []);
  useLayoutEffect(() => {
    activeItem.current?.scrollIntoView({ block: "nearest" });
  }, [activeIndex]);

  const close = () => {
    search.dispose();
    view.update({ searchOpen: false });
  };
  const openResult = (messageId: string) => {
    close();
    // After the bar has gone and the list has its full height again.
    requestAnimationFrame(() => onOpenResult(messageId));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp":
        event.preventDefault();
        search.moveActive(event.key === "ArrowDown" ? 1 : -1);
        return;
      case "Enter": {
        if (event.nativeEvent.isComposing) return;
        event.preventDefault();
        const active = results[activeIndex];
        if (active !== undefined) openResult(active.id);
        else void search.search();
        return;
      }
      case "Escape":
        // The bar's own Escape; the view's Escape order is not asked.
        event.stopPropagation();
        close();
        return;
    }
  };

  return (
    <div className="chat-search-bar">
      <div className="chat-search-row">
        <input
          ref={field}
          type="text"
          className="chat-search-input"
          value={query}
          placeholder={t("chatArea.searchMessagesPlaceholder")}
          onChange={(event) => search.setQuery(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <button type="button" className="chat-search-button" disabled={searching} onClick={() => void search.search()}>
          {searching ? "..." : t("common.search")}
        </button>
        <button type="button" className="chat-search-close" aria-label={t("common.close")} onClick={close}>
          ✕
        </button>
      </div>
      {results.length > 0 && (
        <div className="chat-search-results">
          {results.map((message, index) => (
            <button
              key={message.id}
              ref={index === activeIndex ? activeItem : undefined}
              type="button"
              className={clsx("chat-search-result-item", index === activeIndex && "active")}
              onMouseEnter={() => search.setActive(index)}
              onClick={() => openResult(message.id)}
            >
              <span className="chat-search-result-sender">{senderName(message.sender) ?? t("common.peerDeleted")}</span>
              <span className="chat-search-result-text">{resultText(message.content)}</span>
              <span className="chat-search-result-time">{formatTimeOfDay(message.created_at)}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
