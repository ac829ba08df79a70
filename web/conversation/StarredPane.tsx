// The messages the user starred across the workspace's channels: search by
// text and by the user's own tags, pages of 30, removing a star, editing an
// entry's tags and opening a message where it was sent. The settings panel
// hosts it; the list and its requests live in starredQuery.ts.
import { Star, Tag } from "@phosphor-icons/react";
import { useEffect, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import type { RpcCall } from "../server/rpcCatalogue";
import type { Channel, StarredMessage, StarTag } from "../server/records";
import { useStore } from "../widgets/createStore";
import { lineText } from "../widgets/textCut";
import { createStarredPane, type StarredPaneModel, type StarTagEditor } from "./starredQuery";
import { starredRoomName } from "./starredRoomName";
import { appendSuggestedTag } from "./starTags";
import "./StarredPane.css";

export interface StarredPaneProps {
  /** The channel list, for the rooms' names. */
  channels: readonly Channel[];
  currentUserId: string;
  onOpenMessage: (channelId: string, messageId: string) => void;
  tenantId: string;
}

export function StarredPane({ channels, currentUserId, onOpenMessage, tenantId }: StarredPaneProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [pane] = useState<StarredPaneModel>(() => {
    const rpc: RpcCall = (method, params) => realtime.rpc(method, params);
    return createStarredPane(rpc, tenantId);
  });
  const state = useStore(pane.store);

  useEffect(() => {
    pane.open();
    const stopPushes = realtime.onPush((frame) => {
      if (frame.type === "starred.updated") pane.reload();
    });
    return () => {
      stopPushes();
      pane.close();
    };
  }, [pane, realtime]);

  useEffect(() => pane.setTenant(tenantId), [pane, tenantId]);

  const filtered = state.query.trim() !== "" || state.selectedTagIds.length > 0;

  return (
    <div className="starred-pane">
      <div className="starred-header">
        <input
          className="starred-search"
          type="search"
          value={state.query}
          placeholder={t("starred.searchPlaceholder")}
          onChange={(event) => pane.setQuery(event.target.value)}
        />
        {state.count > 0 && <span className="starred-count">{state.count}</span>}
      </div>

      {state.tags.length > 0 && (
        <div className="starred-tags">
          {state.tags.map((tag) => (
            <button
              key={tag.id}
              type="button"
              className={state.selectedTagIds.includes(tag.id) ? "starred-tag active" : "starred-tag"}
              onClick={() => pane.toggleTag(tag.id)}
            >
              {"#" + tag.name}
              <span className="starred-tag-count">{tag.count}</span>
            </button>
          ))}
          {state.selectedTagIds.length > 0 && (
            <button type="button" className="starred-tag-clear" onClick={() => pane.clearTags()}>
              {t("common.reset")}
            </button>
          )}
        </div>
      )}

      {state.failed && (
        <div className="starred-empty">
          <Star className="starred-star-icon" size={36} weight="fill" aria-hidden />
          <div className="starred-empty-title">{t("starred.loadFailed")}</div>
          <div className="starred-empty-description">{t("starred.loadFailedDescription")}</div>
          <button type="button" className="starred-retry" onClick={() => pane.reload()}>
            {t("common.retry")}
          </button>
        </div>
      )}

      {!state.loading && !state.failed && state.entries.length === 0 && (
        <div className="starred-empty">
          <Star className="starred-star-icon" size={36} weight="fill" aria-hidden />
          <div className="starred-empty-title">{t(filtered ? "starred.noResults" : "starred.empty")}</div>
        </div>
      )}

      <div className="starred-list">
        {state.entries.map((entry) => (
          <StarredItem
            key={entry.id}
            entry={entry}
            roomName={starredRoomName(channels, entry.channel_id, currentUserId)}
            allTags={state.tags}
            editor={state.editor?.messageId === entry.id ? state.editor : null}
            pane={pane}
            onOpen={() => onOpenMessage(entry.channel_id, entry.id)}
          />
        ))}
      </div>

      {state.hasMore && (
        <button type="button" className="starred-more" disabled={state.loading} onClick={() => pane.loadMore()}>
          {t(state.loading ? "sidebar.searching" : "starred.loadMore")}
        </button>
      )}
    </div>
  );
}

interface StarredItemProps {
  entry: StarredMessage;
  roomName: string;
  allTags: readonly StarTag[];
  editor: StarTagEditor | null;
  pane: StarredPaneModel;
  onOpen: () => void;
}

function StarredItem({ entry, roomName, allTags, editor, pane, onOpen }: StarredItemProps) {
  const { t } = useTranslation();
  return (
    <div className="starred-item" data-message-id={entry.id}>
      <div className="starred-item-row">
        <button type="button" className="starred-item-main" onClick={onOpen}>
          <div className="starred-item-meta">
            <span className="starred-item-room">{roomName}</span>
            <span className="starred-item-date">{formatStarredDate(entry.created_at)}</span>
          </div>
          <div className="starred-item-sender">{entry.sender?.nickname ?? ""}</div>
          <div className="starred-item-content">{lineText(entry.content)}</div>
          {entry.tags.length > 0 && (
            <div className="starred-item-tags">
              {entry.tags.map((tag) => (
                <span key={tag.id} className="starred-item-tag">
                  {"#" + tag.name}
                </span>
              ))}
            </div>
          )}
        </button>
        <div className="starred-item-actions">
          <button
            type="button"
            className="starred-item-action starred-edit-tags"
            title={t("starred.editTags")}
            aria-label={t("starred.editTags")}
            onClick={() => pane.openEditor(entry.id)}
          >
            <Tag size={16} aria-hidden />
          </button>
          <button
            type="button"
            className="starred-item-action starred-remove"
            title={t("starred.remove")}
            aria-label={t("starred.remove")}
            onClick={() => void pane.remove(entry.id)}
          >
            <Star className="starred-star-icon" size={16} weight="fill" aria-hidden />
          </button>
        </div>
      </div>
      {editor !== null && <TagEditor editor={editor} allTags={allTags} pane={pane} />}
    </div>
  );
}

function TagEditor({
  editor,
  allTags,
  pane,
}: {
  editor: StarTagEditor;
  allTags: readonly StarTag[];
  pane: StarredPaneModel;
}) {
  const { t } = useTranslation();
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // Enter that ends an input method's composition picks the text; it does not save.
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    void pane.saveEditor();
  };
  return (
    <div className="starred-tag-editor">
      <input
        className="starred-tag-input"
        autoFocus
        value={editor.text}
        placeholder={t("starred.tagPlaceholder")}
        onChange={(event) => pane.setEditorText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      {allTags.length > 0 && (
        <div className="starred-tag-suggestions">
          {allTags.map((tag) => (
            <button
              key={tag.id}
              type="button"
              className="starred-tag-suggest"
              // The field keeps the focus, so typing goes on after a pick.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => pane.setEditorText(appendSuggestedTag(editor.text, tag.name))}
            >
              {"#" + tag.name}
            </button>
          ))}
        </div>
      )}
      <div className="starred-tag-editor-actions">
        <button type="button" className="starred-tag-cancel" onClick={() => pane.closeEditor()}>
          {t("common.cancel")}
        </button>
        <button
          type="button"
          className="starred-tag-save"
          disabled={editor.saving}
          onClick={() => void pane.saveEditor()}
        >
          {t("common.save")}
        </button>
      </div>
    </div>
  );
}

/** The message's date in the system's own date format. */
function formatStarredDate(createdAt: string): string {
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleDateString();
}
