// The comment being written below an open article: its text, the comment
// it answers or edits (never both), and its pending attachments. The
// article view keys it by the opened article, so opening one starts empty.
import { useCallback, useMemo, useState } from "react";

import { editableCommentAttachments } from "./boardAttachments";
import type { CommentDraft } from "./sendComment";
import type { Comment, EditableAttachment } from "./types";

export interface CommentDraftApi {
  draft: CommentDraft;
  setText: (text: string) => void;
  setAttachments: (update: (items: EditableAttachment[]) => EditableAttachment[]) => void;
  /** Answer `comment`: a fresh text without attachments. */
  reply: (comment: Comment) => void;
  /** Edit the user's own `comment`: its text and attachments. */
  edit: (comment: Comment) => void;
  /** Drops the target, the text and the attachments. */
  cancel: () => void;
  /** Raised whenever a target is set: the field takes the focus. */
  focusRequest: number;
}

const EMPTY: CommentDraft = { text: "", replyTo: null, editing: null, attachments: [] };

export function useCommentDraft(): CommentDraftApi {
  const [draft, setDraft] = useState<CommentDraft>(EMPTY);
  const [focusRequest, setFocusRequest] = useState(0);

  const setText = useCallback((text: string) => setDraft((current) => ({ ...current, text })), []);
  const setAttachments = useCallback(
    (update: (items: EditableAttachment[]) => EditableAttachment[]) =>
      setDraft((current) => ({ ...current, attachments: update(current.attachments) })),
    [],
  );
  const reply = useCallback((comment: Comment) => {
    setDraft({ text: "", replyTo: comment, editing: null, attachments: [] });
    setFocusRequest((count) => count + 1);
  }, []);
  const edit = useCallback((comment: Comment) => {
    setDraft({
      text: comment.content,
      replyTo: null,
      editing: comment,
      attachments: editableCommentAttachments(comment),
    });
    setFocusRequest((count) => count + 1);
  }, []);
  const cancel = useCallback(() => setDraft(EMPTY), []);

  return useMemo(
    () => ({ draft, setText, setAttachments, reply, edit, cancel, focusRequest }),
    [draft, setText, setAttachments, reply, edit, cancel, focusRequest],
  );
}
