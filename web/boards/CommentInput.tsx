// The comment input under the open article: the reply or edit bar, the
// pending attachments, and the field with its attach and send buttons.
import { ArrowsOutSimple, Paperclip } from "@phosphor-icons/react";
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import { EXPAND_EDITOR_SHORTCUT, isExpandEditorShortcut, LargeTextEditor } from "../conversation";
import { AttachmentTiles } from "./AttachmentTiles";
import { addBoardAttachments } from "./boardAttachments";
import { isSendKey } from "../conversation";
import { growCommentField } from "./commentField";
import { pickBoardFiles } from "./pickBoardFiles";
import { hasCommentContent, sendComment } from "./sendComment";
import type { BoardPaneApi } from "./types";
import type { CommentDraftApi } from "./useCommentDraft";

export interface CommentInputProps {
  pane: BoardPaneApi;
  articleId: string;
  draft: CommentDraftApi;
}

function focusAtEnd(field: HTMLTextAreaElement | null): void {
  if (field === null) return;
  field.focus();
  field.setSelectionRange(field.value.length, field.value.length);
}

export function CommentInput({ pane, articleId, draft: input }: CommentInputProps) {
  const { t } = useTranslation();
  const { draft } = input;
  const [sending, setSending] = useState(false);
  const [lines, setLines] = useState(1);
  const [editorOpen, setEditorOpen] = useState(false);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const composing = useRef(false);
  // The flag in state is seen one render late: Enter pressed twice quickly sends once.
  const busy = useRef(false);

  useLayoutEffect(() => {
    const field = fieldRef.current;
    if (field !== null) setLines(growCommentField(field));
  }, [draft.text]);

  useEffect(() => {
    if (input.focusRequest > 0) focusAtEnd(fieldRef.current);
  }, [input.focusRequest]);

  const send = async () => {
    if (busy.current || !hasCommentContent(draft)) return;
    busy.current = true;
    setSending(true);
    let shown: string | null = null;
    try {
      shown = await sendComment({ rpc: pane.link.rpc }, articleId, draft);
    } catch (error) {
      // The items uploaded before the failure carry their paths now: a retry sends them as they are.
      console.error("Failed to send comment:", error);
      window.alert(t("board.saveFailed"));
    } finally {
      busy.current = false;
      setSending(false);
    }
    if (shown === null) return;
    input.cancel();
    if (shown !== "") pane.requestDetailScroll({ commentId: shown });
    await pane.openArticle(articleId);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (isExpandEditorShortcut(event)) {
      event.preventDefault();
      setEditorOpen(true);
      return;
    }
    if (event.key === "Escape" && !composing.current && (draft.replyTo !== null || draft.editing !== null)) {
      // The reply ends here; nothing behind the field closes with it.
      event.preventDefault();
      event.stopPropagation();
      input.cancel();
      return;
    }
    const { key, shiftKey, keyCode } = event;
    if (!isSendKey({ key, shiftKey, keyCode, isComposing: event.nativeEvent.isComposing }, composing.current)) return;
    event.preventDefault();
    void send();
  };

  const attach = async () => {
    const files = await pickBoardFiles();
    if (files.length > 0) input.setAttachments((items) => addBoardAttachments(items, files));
  };

  const target = draft.editing ?? draft.replyTo;
  const canSend = !sending && hasCommentContent(draft);

  return (
    <div className="board-comment-input">
      {target !== null && (
        <div className="board-comment-reply-bar">
          <span className="board-comment-reply-text">
            {draft.editing !== null
              ? t("board.editComment")
              : t("board.replyToName", { name: draft.replyTo?.author.nickname ?? "" })}
          </span>
          <button
            type="button"
            className="board-comment-reply-cancel"
            aria-label={t("common.cancel")}
            onClick={input.cancel}
          >
            ×
          </button>
        </div>
      )}
      <AttachmentTiles
        items={draft.attachments}
        onRemove={(index) => input.setAttachments((items) => items.filter((_, at) => at !== index))}
      />
      <div className="board-comment-input-row">
        <button
          type="button"
          className="board-comment-attach"
          title={t("board.attach")}
          aria-label={t("board.attach")}
          disabled={sending}
          onClick={() => void attach()}
        >
          <Paperclip size={18} aria-hidden />
        </button>
        <div className="board-comment-field">
          <textarea
            ref={fieldRef}
            className="board-comment-textarea"
            rows={1}
            value={draft.text}
            placeholder={t(draft.replyTo !== null ? "board.replyPlaceholder" : "board.commentPlaceholder")}
            onChange={(event) => input.setText(event.target.value)}
            onKeyDown={onKeyDown}
            onCompositionStart={() => {
              composing.current = true;
            }}
            onCompositionEnd={() => {
              composing.current = false;
            }}
          />
          {lines >= 2 && (
            <button
              type="button"
              className="input-expand-btn overlay"
              title={`${t("common.expandEditor")} (${EXPAND_EDITOR_SHORTCUT})`}
              aria-label={t("common.expandEditor")}
              // The field keeps the focus.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => setEditorOpen(true)}
            >
              <ArrowsOutSimple size={14} aria-hidden />
            </button>
          )}
        </div>
        <button
          type="button"
          className="board-comment-send"
          disabled={!canSend}
          aria-label={sending ? t("common.saving") : undefined}
          onClick={() => void send()}
        >
          {sending ? (
            <span className="board-comment-spinner" aria-hidden="true" />
          ) : draft.editing !== null ? (
            t("common.save")
          ) : (
            t("board.submitComment")
          )}
        </button>
      </div>
      {editorOpen && (
        <LargeTextEditor
          initialText={draft.text}
          onDone={input.setText}
          onClose={() => {
            setEditorOpen(false);
            requestAnimationFrame(() => focusAtEnd(fieldRef.current));
          }}
        />
      )}
    </div>
  );
}
