// The composer at the bottom of the conversation: the growing text field
// with Enter to send, the channel's draft, the reply preview, the attach
// menu, the large editor, the voice clip's bar and the user's typing state.
import { ArrowsOutSimple, Microphone, PaperPlaneRight, Sticker } from "@phosphor-icons/react";
import clsx from "clsx";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import { StickerPicker } from "../content";
import type { Channel, Message, Sticker as StickerRecord, User } from "../server/records";
import { useStore, useStoreValue, type Store } from "../widgets/createStore";
import { AttachMenu, attachChoices, type AttachChoice } from "./AttachMenu";
import type { ChatViewStore } from "./chatViewStore";
import { composerDrafts } from "./composerDrafts";
import { EXPAND_EDITOR_SHORTCUT, growField, isExpandEditorShortcut, isSendKey } from "./composerInput";
import { noComposerMedia, type ComposerMedia } from "./composerMedia";
import { ComposerReplyPreview } from "./ComposerReplyPreview";
import { focusAtEnd, LargeTextEditor } from "./LargeTextEditor";
import { RecordingBar } from "./RecordingBar";
import { sendComposerText, type ComposerSide, type SendBusyState, type TextSendContext } from "./textSend";
import { createTypingSender, type SendTypingFrame } from "./typing";
import "./Composer.css";

export type PickKind = "photo" | "file";

export interface ComposerProps {
  channel: Channel;
  currentUser: User;
  /** The one busy flag of the view's sends. */
  busy: Store<SendBusyState>;
  /** What a text send needs, built by the view over its open list. */
  textSend: TextSendContext;
  /** The view's shared record: the reply target, selection mode, focus requests. */
  view: ChatViewStore;
  /** Opens the photo or file picker of the attachments flow. */
  onPick: (kind: PickKind) => void;
  /** The microphone and the camera. */
  media?: ComposerMedia;
  /** Opens the scheduled send with the composer's text; `clear` empties the composer. Not offered without it. */
  onScheduleSend?: (text: string, clear: () => void) => void;
  /** Sends a chosen sticker with the reply target taken. The sticker panel is not offered without it. */
  onSendSticker?: (sticker: StickerRecord, replyTo: Message | null) => void;
  /** Where the typing frames go; the real-time client drops them while disconnected. */
  sendTypingFrame?: SendTypingFrame;
  /** The composer's own height in px, whenever it changes. */
  onHeightChange?: (height: number) => void;
}

/** The notice shown instead of the field, or null when the user can write here. */
export function composerNoticeKey(channel: Channel): string | null {
  if (channel.settings.bot) return "chatArea.botRoomNotice";
  if (channel.type === "direct" && channel.peer_status === "deleted") return "chatArea.peerDeletedInputNotice";
  return null;
}

export type ActionButton = "send" | "mic" | "disabled-send";

/** The button at the row's end: send with text, else the microphone when a clip may be recorded. */
export function composerActionButton(
  hasText: boolean,
  media: ComposerMedia,
  replyTarget: Message | null,
): ActionButton {
  if (hasText) return "send";
  // A voice clip carries no reply.
  if (media.hasMicrophone && !media.recording && replyTarget === null) return "mic";
  return "disabled-send";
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

/** Takes the view's reply target, clearing it: every send (text, files, sticker, photo) answers it once. */
export function takeReplyTarget(view: ChatViewStore): Message | null {
  const target = view.get().replyTarget;
  if (target !== null) view.update({ replyTarget: null });
  return target;
}

type OpenEditor = "large" | null;

const noTypingFrames: SendTypingFrame = () => {};

export function Composer(props: ComposerProps) {
  const { channel, busy, textSend, view, onPick, onScheduleSend, onSendSticker, onHeightChange } = props;
  const media = props.media ?? noComposerMedia;
  const sendTypingFrame = props.sendTypingFrame ?? noTypingFrames;
  const { t } = useTranslation();
  const channelId = channel.id;
  const { busy: sending } = useStore(busy);
  const replyTarget = useStoreValue(view, (state) => state.replyTarget);
  const selectionMode = useStoreValue(view, (state) => state.selectionMode);
  const focusRequest = useStoreValue(view, (state) => state.composerFocusRequest);
  // The view keeps one composer per channel, so the draft is read once.
  const [text, setText] = useState(() => composerDrafts.load(channelId));
  const [rows, setRows] = useState(1);
  const [stickersOpen, setStickersOpen] = useState(false);
  const [editor, setEditor] = useState<OpenEditor>(null);
  const rootRef = useReportedHeight(onHeightChange);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const textRef = useRef(text);
  const composing = useRef(false);
  const notice = composerNoticeKey(channel);

  const typing = useMemo(() => createTypingSender(channelId, sendTypingFrame), [channelId, sendTypingFrame]);
  // Leaving the channel (a switch or the view closing) keeps the text as its
  // draft and ends the typing state there, before the next channel loads.
  useLayoutEffect(
    () => () => {
      composerDrafts.store(channelId, textRef.current);
      typing.stopTyping();
    },
    [channelId, typing],
  );

  const onComposerChange = (value: string) => {
    textRef.current = value;
    setText(value);
    typing.textChanged(value);
  };
  // Grows after every text change, once the field shows the new text.
  useLayoutEffect(() => {
    const field = fieldRef.current;
    if (field !== null) setRows(growField(field));
  }, [text, notice, selectionMode, media.recording]);

  // Reply (and whoever else asks) hands the focus to the field.
  const seenFocusRequest = useRef(focusRequest);
  useEffect(() => {
    if (seenFocusRequest.current === focusRequest) return;
    seenFocusRequest.current = focusRequest;
    focusAtEnd(fieldRef.current);
  }, [focusRequest]);

  const clear = () => onComposerChange("");
  const focusLater = () => {
    requestAnimationFrame(() => focusAtEnd(fieldRef.current));
  };

  const send = () => {
    const side: ComposerSide = {
      text: () => textRef.current,
      stopTyping: () => typing.stopTyping(),
      clear,
      takeReplyTarget: () => takeReplyTarget(view),
      focusLater,
    };
    void sendComposerText(textSend, channelId, side, busy);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (isExpandEditorShortcut(event)) {
      event.preventDefault();
      setEditor("large");
      return;
    }
    const { key, shiftKey, keyCode } = event;
    if (!isSendKey({ key, shiftKey, keyCode, isComposing: event.nativeEvent.isComposing }, composing.current)) return;
    event.preventDefault();
    send();
  };

  const stickersOffered = onSendSticker !== undefined;
  const choices = attachChoices({
    hasCamera: media.hasCamera,
    canPoll: channel.type !== "self",
    canChecklist: true,
    canSchedule: onScheduleSend !== undefined,
  });
  const onAttach = (choice: AttachChoice) => {
    if (choice === "photo" || choice === "file") onPick(choice);
    else if (choice === "camera") media.openCamera();
    else if (choice === "poll" || choice === "checklist")
      view.update({ contentEditor: { kind: choice, messageId: null } });
    else onScheduleSend?.(textRef.current, clear);
  };

  const pickSticker = (sticker: StickerRecord) => {
    setStickersOpen(false);
    onSendSticker?.(sticker, takeReplyTarget(view));
  };

  const hasText = text.trim() !== "";
  const action = composerActionButton(hasText, media, replyTarget);
  const closeEditor = () => setEditor(null);

  // The dialogs are laid outside the composer, whose layer sits low over the list.
  return (
    <>
      <div className="chat-input-area" ref={rootRef} hidden={selectionMode}>
        {notice !== null ? (
          <div className="chat-input-notice">{t(notice)}</div>
        ) : (
          <>
            {replyTarget !== null && (
              <ComposerReplyPreview target={replyTarget} onClear={() => view.update({ replyTarget: null })} />
            )}
            {media.recording && <RecordingBar media={media} />}
            <div className="chat-input-row" hidden={media.recording}>
              <AttachMenu disabled={sending} choices={choices} onChoose={onAttach} />
              <textarea
                ref={fieldRef}
                className="chat-textarea"
                rows={1}
                value={text}
                placeholder={t("chatArea.messagePlaceholder")}
                disabled={sending}
                onChange={(event) => onComposerChange(event.target.value)}
                onKeyDown={onKeyDown}
                onFocus={() => setStickersOpen(false)}
                onCompositionStart={() => {
                  composing.current = true;
                }}
                onCompositionEnd={() => {
                  composing.current = false;
                }}
              />
              <div className={clsx("input-side-col", rows >= 2 && "two")}>
                {rows >= 2 && !sending && (
                  <button
                    type="button"
                    className="input-expand-btn"
                    title={`${t("common.expandEditor")} (${EXPAND_EDITOR_SHORTCUT})`}
                    aria-label={t("common.expandEditor")}
                    // The field keeps the focus.
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => setEditor("large")}
                  >
                    <ArrowsOutSimple size={16} aria-hidden />
                  </button>
                )}
                {stickersOffered && (
                  <button
                    type="button"
                    className={clsx("sticker-toggle-btn", stickersOpen && "active")}
                    title={t("common.sticker")}
                    aria-pressed={stickersOpen}
                    onClick={() => setStickersOpen(!stickersOpen)}
                  >
                    <Sticker size={18} aria-hidden />
                  </button>
                )}
              </div>
              {action === "mic" ? (
                <button
                  type="button"
                  className="send-button mic-button"
                  aria-label={t("common.voice")}
                  onClick={media.startVoiceRecording}
                >
                  <Microphone size={20} aria-hidden />
                </button>
              ) : (
                <button
                  type="button"
                  className="send-button"
                  title={t("chatArea.sendButtonTooltip")}
                  aria-label={t("chatArea.send")}
                  disabled={sending || action === "disabled-send"}
                  onClick={send}
                >
                  {sending ? "..." : <PaperPlaneRight size={20} aria-hidden />}
                </button>
              )}
            </div>
            {stickersOffered && stickersOpen && <StickerPicker onStickerTap={pickSticker} />}
          </>
        )}
      </div>
      {editor === "large" && (
        <LargeTextEditor
          initialText={text}
          onDone={onComposerChange}
          onClose={() => {
            closeEditor();
            focusLater();
          }}
        />
      )}
      {media.cameraLayer}
    </>
  );
}
