// The composer at the bottom of the conversation: the text field, Enter to
// send and the send button, disabled while a send runs, and the attach menu.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import clsx from "clsx";

import type { Channel, User } from "../server/records";
import { useStore, type Store } from "../widgets/createStore";
import { growField, isSendKey } from "./composerInput";
import { sendComposerText, type ComposerSide, type SendBusyState, type TextSendContext } from "./textSend";
import "./Composer.css";

export type PickKind = "photo" | "file";

export interface ComposerProps {
  channel: Channel;
  currentUser: User;
  /** The one busy flag of the view's sends. */
  busy: Store<SendBusyState>;
  /** What a text send needs, built by the view over its open list. */
  textSend: TextSendContext;
  /** Opens the photo or file picker of the attachments flow. */
  onPick: (kind: PickKind) => void;
  /** The composer's own height in px, whenever it changes. */
  onHeightChange?: (height: number) => void;
}

/** The notice shown instead of the field, or null when the user can write here. */
export function composerNoticeKey(channel: Channel): string | null {
  if (channel.settings.bot) return "chatArea.botRoomNotice";
  if (channel.type === "direct" && channel.peer_status === "deleted") return "chatArea.peerDeletedInputNotice";
  return null;
}

function useReportedHeight(onHeightChange: ((height: number) => void) | undefined) {
  const ref = useRef<HTMLDivElement>(null);
  const latest = useRef(onHeightChange);
  useEffect(() => {
    latest.current = onHeightChange;
  }, [onHeightChange]);
  useLayoutEffect(() => {
    const element = ref.current;
    if (element === null) return undefined;
    const report = () => latest.current?.(element.getBoundingClientRect().height);
    report();
    if (typeof ResizeObserver === "undefined") return undefined;
    const observer = new ResizeObserver(report);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return ref;
}

interface AttachButtonProps {
  disabled: boolean;
  onPick: (kind: PickKind) => void;
}

/** The "+" button and its menu; any mouse press outside the menu closes it. */
function AttachButton({ disabled, onPick }: AttachButtonProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  // A send that starts closes it.
  if (disabled && open) setOpen(false);
  const wrapRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return undefined;
    const close = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || !wrapRef.current?.contains(event.target)) setOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [open]);
  const pick = (kind: PickKind) => {
    setOpen(false);
    onPick(kind);
  };
  return (
    <div className="attach-wrap" ref={wrapRef}>
      <button
        type="button"
        className={clsx("attach-button", open && "active")}
        aria-expanded={open}
        disabled={disabled}
        onClick={() => setOpen(!open)}
      >
        +
      </button>
      {open && (
        <div className="attach-menu" role="menu">
          <button type="button" role="menuitem" className="attach-menu-item" onClick={() => pick("photo")}>
            {t("chatArea.photo")}
          </button>
          <button type="button" role="menuitem" className="attach-menu-item" onClick={() => pick("file")}>
            {t("common.file")}
          </button>
        </div>
      )}
    </div>
  );
}

export function Composer({ channel, busy, textSend, onPick, onHeightChange }: ComposerProps) {
  const { t } = useTranslation();
  const { busy: sending } = useStore(busy);
  const [text, setText] = useState("");
  const [rows, setRows] = useState(1);
  const rootRef = useReportedHeight(onHeightChange);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const textRef = useRef(text);
  const composing = useRef(false);
  const notice = composerNoticeKey(channel);

  const onComposerChange = (value: string) => {
    textRef.current = value;
    setText(value);
  };
  // Grows after every text change, once the field shows the new text.
  useLayoutEffect(() => {
    const field = fieldRef.current;
    if (field !== null) setRows(growField(field));
  }, [text, notice]);

  const send = () => {
    const side: ComposerSide = {
      text: () => textRef.current,
      // Typing frames and replies are not sent from here yet.
      stopTyping: () => {},
      clear: () => onComposerChange(""),
      takeReplyTarget: () => null,
      focusLater: () => {
        requestAnimationFrame(() => fieldRef.current?.focus());
      },
    };
    void sendComposerText(textSend, channel.id, side, busy);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const { key, shiftKey, keyCode } = event;
    if (!isSendKey({ key, shiftKey, keyCode, isComposing: event.nativeEvent.isComposing }, composing.current)) return;
    event.preventDefault();
    send();
  };

  const hasText = text.trim() !== "";
  return (
    <div className="chat-input-area" ref={rootRef}>
      {notice !== null ? (
        <div className="chat-input-notice">{t(notice)}</div>
      ) : (
        <div className="chat-input-row">
          <AttachButton disabled={sending} onPick={onPick} />
          <textarea
            ref={fieldRef}
            className="chat-textarea"
            rows={1}
            value={text}
            placeholder={t("chatArea.messagePlaceholder")}
            disabled={sending}
            onChange={(event) => onComposerChange(event.target.value)}
            onKeyDown={onKeyDown}
            onCompositionStart={() => {
              composing.current = true;
            }}
            onCompositionEnd={() => {
              composing.current = false;
            }}
          />
          <div className={clsx("input-side-col", rows >= 2 && "two")} />
          <button
            type="button"
            className="send-button"
            title={t("chatArea.sendButtonTooltip")}
            aria-label={t("chatArea.send")}
            disabled={sending || !hasText}
            onClick={send}
          >
            {sending ? "..." : <SendIcon />}
          </button>
        </div>
      )}
    </div>
  );
}

function SendIcon() {
  return (
    <svg width="20" height="20" viewBox="0 0 24 24" aria-hidden="true">
      <path fill="currentColor" d="M3.4 20.4 21 12 3.4 3.6 3.4 10l12.6 2-12.6 2z" />
    </svg>
  );
}
