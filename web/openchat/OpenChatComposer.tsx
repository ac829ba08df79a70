// The input of a room or DM: the reply or edit bar, attaching photos or a
// poll, the text area, stickers and send. When the room or DM is closed, a
// bar says so instead.
import { PaperPlaneRight, Plus, Smiley, X } from "@phosphor-icons/react";
import clsx from "clsx";
import {
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type ClipboardEvent,
  type KeyboardEvent,
  type RefObject,
} from "react";
import { useTranslation } from "react-i18next";

import { StickerPicker } from "../content";
import type { OpenChatMessage } from "../server/featureRecords";
import type { Sticker } from "../server/records";
import { PollComposerDialog } from "./dialogs";
import { messageSummary } from "./messageGroups";
import type { OpenChatRoomController } from "./types";
import { useWindowClickClose } from "./useWindowClickClose";

const MAX_INPUT_HEIGHT = 140;

export interface OpenChatComposerProps {
  ctl: OpenChatRoomController;
  draft: string;
  onDraft: (draft: string) => void;
  replyTo: OpenChatMessage | null;
  editing: OpenChatMessage | null;
  /** Ends a reply or an edit (an edit's text leaves the draft). */
  onEndReply: () => void;
  onSubmit: () => void;
  onPhotos: (files: File[]) => void;
  inputRef: RefObject<HTMLTextAreaElement | null>;
}

export function imageFiles(files: Iterable<File>): File[] {
  return [...files].filter((file) => file.type.startsWith("image/"));
}

export function OpenChatComposer(props: OpenChatComposerProps) {
  const { ctl, draft, onDraft, replyTo, editing, onEndReply, onSubmit, onPhotos, inputRef } = props;
  const { t } = useTranslation();
  const [attachOpen, setAttachOpen] = useState(false);
  const [stickersOpen, setStickersOpen] = useState(false);
  const [pollOpen, setPollOpen] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  useWindowClickClose(attachOpen, () => setAttachOpen(false));

  // One row at first, growing with the text up to its cap, then scrolling.
  useLayoutEffect(() => {
    const input = inputRef.current;
    if (input === null) return;
    input.style.height = "auto";
    input.style.height = `${Math.min(input.scrollHeight, MAX_INPUT_HEIGHT)}px`;
  }, [draft, inputRef]);

  if (ctl.closed) {
    return <div className="oc-closed-bar">{t(ctl.isDM ? "openChat.dmClosed" : "openChat.reasonClosed")}</div>;
  }

  const change = (event: ChangeEvent<HTMLTextAreaElement>) => {
    onDraft(event.target.value);
    ctl.draftChanged(event.target.value.trim() !== "");
  };

  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      onSubmit();
    } else if (event.key === "Escape" && (replyTo !== null || editing !== null)) {
      event.preventDefault();
      onEndReply();
    }
  };

  const paste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    const files = imageFiles([...event.clipboardData.files]);
    if (files.length === 0) return;
    event.preventDefault();
    onPhotos(files);
  };

  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const files = imageFiles(event.target.files ?? []);
    event.target.value = "";
    if (files.length > 0) onPhotos(files);
  };

  const sticker = (picked: Sticker) => {
    void ctl.sendSticker(picked, replyTo?.id);
    if (replyTo !== null) onEndReply();
  };

  const quoted = editing ?? replyTo;

  return (
    <div className="oc-composer">
      {quoted !== null && (
        <div className="oc-reply-bar">
          <div className="oc-reply-text">
            <span className="oc-reply-title">
              {editing !== null
                ? t("openChat.edit")
                : t("openChat.replyingToFormat", { a: quoted.sender?.nickname ?? "" })}
            </span>
            <span className="oc-reply-summary">{messageSummary(quoted)}</span>
          </div>
          <button type="button" className="oc-icon-button" aria-label={t("common.close")} onClick={onEndReply}>
            <X size={16} />
          </button>
        </div>
      )}
      <div className="oc-input-row">
        <div className="oc-menu-anchor">
          <button
            type="button"
            className="oc-icon-button"
            aria-label={t("openChat.sendPhoto")}
            onClick={(event) => {
              event.stopPropagation();
              setAttachOpen((open) => !open);
            }}
          >
            <Plus size={20} />
          </button>
          {attachOpen && (
            <div className="oc-popup up" role="menu">
              <button type="button" role="menuitem" onClick={() => fileInput.current?.click()}>
                {t("openChat.attachPhoto")}
              </button>
              {!ctl.isDM && (
                <button type="button" role="menuitem" onClick={() => setPollOpen(true)}>
                  {t("openChat.attachPoll")}
                </button>
              )}
            </div>
          )}
          <input
            ref={fileInput}
            className="oc-file-input"
            type="file"
            accept="image/*"
            multiple
            hidden
            onChange={chosen}
          />
        </div>
        <textarea
          ref={inputRef}
          className="oc-input"
          rows={1}
          value={draft}
          placeholder={t("openChat.messagePlaceholder")}
          onChange={change}
          onKeyDown={keyDown}
          onPaste={paste}
          onFocus={() => setStickersOpen(false)}
        />
        <button
          type="button"
          className={clsx("oc-icon-button", stickersOpen && "active")}
          aria-label={t("openChat.sendSticker")}
          title={t("openChat.sendSticker")}
          onClick={() => setStickersOpen((open) => !open)}
        >
          <Smiley size={20} />
        </button>
        <button
          type="button"
          className="oc-send"
          aria-label={t("openChat.send")}
          title={t("openChat.send")}
          disabled={draft.trim() === ""}
          onClick={onSubmit}
        >
          <PaperPlaneRight size={20} />
        </button>
      </div>
      {stickersOpen && <StickerPicker onStickerTap={sticker} />}
      {pollOpen && (
        <PollComposerDialog
          onClose={() => setPollOpen(false)}
          onSubmit={(question, options, multiple) => {
            setPollOpen(false);
            void ctl.sendPoll(question, options, multiple);
          }}
        />
      )}
    </div>
  );
}
