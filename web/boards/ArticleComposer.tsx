// Writing a new article or editing one: title, category, text and up to
// ten photos and five files.
import { Paperclip } from "@phosphor-icons/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { useFileDrop } from "../media";
import { AttachmentTiles } from "./AttachmentTiles";
import { addBoardAttachments, countAttachments } from "./boardAttachments";
import { initialComposerDraft, MAX_TITLE_LENGTH, toggledCategory, type ComposerDraft } from "./composerState";
import { pickBoardFiles, readDroppedFiles } from "./pickBoardFiles";
import { saveArticle } from "./saveArticle";
import type { BoardPaneApi, EditableAttachment } from "./types";
import { uploadBoardFile } from "./uploadBoardFile";
import "./ArticleComposer.css";

export interface ArticleComposerProps {
  pane: BoardPaneApi;
}

/** Escape leaves the composer, but not while an input method composes or a dialog is open. */
export function escapeCancelsComposer(event: KeyboardEvent): boolean {
  if (event.key !== "Escape" || event.defaultPrevented) return false;
  if (event.isComposing || event.keyCode === 229) return false;
  return document.querySelector(".modal-overlay") === null;
}

function ComposerForm({ pane }: ArticleComposerProps) {
  const { t } = useTranslation();
  const editing = pane.composerTarget;
  const [draft] = useState<ComposerDraft>(() => initialComposerDraft(editing, pane.categories));
  const [title, setTitle] = useState(draft.title);
  const [content, setContent] = useState(draft.content);
  const [categoryId, setCategoryId] = useState(draft.categoryId);
  const [items, setItems] = useState<EditableAttachment[]>(draft.items);
  const [saving, setSaving] = useState(false);
  const titleRef = useRef<HTMLInputElement>(null);
  const savingRef = useRef(false);

  const addFiles = useCallback((files: File[]) => {
    if (files.length > 0) setItems((current) => addBoardAttachments(current, files));
  }, []);

  const dragOver = useFileDrop(
    useCallback((paths: string[]) => void readDroppedFiles(paths, "게시판 첨부 드롭 실패:").then(addFiles), [addFiles]),
  );

  const cancel = useCallback(() => {
    pane.setViewMode(editing !== null && pane.openedArticle !== null ? "detail" : "list");
  }, [pane, editing]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      // While saving, the overlay holds the composer: leaving would lose a failed save's content.
      if (escapeCancelsComposer(event) && !savingRef.current) cancel();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [cancel]);

  const save = () => {
    if (savingRef.current) return;
    savingRef.current = true;
    void saveArticle(
      pane,
      { title, content, categoryId, items },
      {
        upload: uploadBoardFile,
        alert: (text) => window.alert(text),
        t: (key) => t(key),
        focusTitle: () => titleRef.current?.focus(),
        setSaving,
      },
    ).finally(() => {
      savingRef.current = false;
    });
  };

  const counts = countAttachments(items);
  const heading =
    editing === null
      ? t("board.newPost")
      : editing.seq > 0
        ? `${t("board.editPost")} · #${editing.seq}`
        : t("board.editPost");

  return (
    <div className="board-pane board-composer">
      <div className="board-pane-header">
        <h3 className="board-pane-title">{heading}</h3>
        <div className="board-pane-actions">
          <button type="button" className="board-cancel-btn" onClick={cancel}>
            {t("common.cancel")}
          </button>
          <button type="button" className="board-save-btn" onClick={save} disabled={saving}>
            {saving ? (
              <>
                <span className="board-spinner small" aria-hidden="true" />
                {t("common.saving")}
              </>
            ) : (
              t("common.save")
            )}
          </button>
        </div>
      </div>
      <div className={dragOver ? "board-create-form drag-over" : "board-create-form"}>
        <input
          ref={titleRef}
          className="board-create-title"
          type="text"
          value={title}
          maxLength={MAX_TITLE_LENGTH}
          placeholder={t("board.titlePlaceholder")}
          onChange={(event) => setTitle(event.target.value)}
          autoFocus
        />
        {pane.categories.length > 0 && (
          <div className="board-create-categories">
            {pane.categories.map((category) => (
              <button
                key={category.id}
                type="button"
                className={category.id === categoryId ? "board-category-chip active" : "board-category-chip"}
                onClick={() => setCategoryId((current) => toggledCategory(current, category.id))}
              >
                {category.name}
              </button>
            ))}
            {categoryId === null && <span className="board-create-hint">{t("board.savedAsUncategorized")}</span>}
          </div>
        )}
        <textarea
          className="board-create-content"
          rows={10}
          value={content}
          placeholder={t("board.contentPlaceholder")}
          onChange={(event) => setContent(event.target.value)}
        />
        <AttachmentTiles
          items={items}
          onRemove={(index) => setItems((current) => current.filter((_, at) => at !== index))}
        >
          <button
            type="button"
            className="board-attach-add"
            onClick={() => void pickBoardFiles().then(addFiles)}
            aria-label={t("board.attach")}
          >
            <Paperclip size={20} aria-hidden="true" />
            <span>{t("board.attach")}</span>
          </button>
        </AttachmentTiles>
        <div className="board-attach-hint">{t("board.attachHint", { img: counts.images, file: counts.files })}</div>
      </div>
      {saving && (
        <div className="board-saving-overlay">
          <span className="board-spinner" aria-hidden="true" />
          <span>{t("common.saving")}</span>
        </div>
      )}
    </div>
  );
}

export function ArticleComposer({ pane }: ArticleComposerProps) {
  // A new target starts from its own values, never from the last one's fields.
  return <ComposerForm key={pane.composerTarget?.id ?? "new"} pane={pane} />;
}
