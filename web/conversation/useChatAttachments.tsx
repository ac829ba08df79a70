// Files into the open conversation: the pickers, a drop onto the window,
// the preview dialog and the send of what it confirms.
import { useCallback, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import { useFileDrop } from "../media";
import type { Channel, Message, User } from "../server/records";
import { open as openDialog } from "../shell/dialog";
import type { Store } from "../widgets/createStore";
import { AttachPreviewDialog } from "./AttachPreviewDialog";
import type { PickKind } from "./Composer";
import { FileDropOverlay } from "./FileDropOverlay";
import { createFileSendDeps, showAlert } from "./fileSendDeps";
import { sendTextMessage, type SendBusyState, type TextSendContext } from "./textSend";
import { itemsFromChooser, itemsFromPaths, pickPhotoItems, SHELL_FILES, type OpenFiles } from "./uploadIntake";
import { sendAttachments } from "./uploadPipeline";
import type { FileItem } from "./uploadRules";

export interface ChatAttachmentsOptions {
  channel: Channel;
  currentUser: User;
  busy: Store<SendBusyState>;
  /** A caption sent alone goes by the text road. */
  textSend: TextSendContext;
  scrollToEnd: () => void;
  /** False in a bot channel or while another window covers the view: no drop, no pick. */
  enabled: boolean;
  /** The message the files answer, taken (and cleared) when they are sent. */
  takeReplyTarget?: () => Message | null;
}

export interface ChatAttachments {
  pick: (kind: PickKind) => void;
  /** The drop overlay and the preview dialog, laid over the view. */
  layer: ReactNode;
}

/** Files waiting in the preview dialog, and the channel they were chosen for. */
interface Preview {
  channelId: string;
  items: FileItem[];
  /** Tells one opening of the dialog from the next. */
  key: number;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

const openFiles: OpenFiles = (options) => openDialog(options);

export function useChatAttachments(options: ChatAttachmentsOptions): ChatAttachments {
  const { channel, currentUser, busy, textSend, scrollToEnd, enabled, takeReplyTarget } = options;
  const { t } = useTranslation();
  const [preview, setPreview] = useState<Preview | null>(null);
  const chooserRef = useRef<HTMLInputElement>(null);
  const openings = useRef(0);
  const channelId = channel.id;

  const show = useCallback((forChannel: string, items: FileItem[]) => {
    if (items.length === 0) return;
    openings.current += 1;
    setPreview({ channelId: forChannel, items, key: openings.current });
  }, []);

  // Files chosen for one conversation are not offered in the next.
  const [previewFor, setPreviewFor] = useState(channelId);
  if (previewFor !== channelId) {
    setPreviewFor(channelId);
    setPreview(null);
  }

  const pick = useCallback(
    (kind: PickKind) => {
      if (!enabled) return;
      if (kind === "file") {
        chooserRef.current?.click();
        return;
      }
      pickPhotoItems(openFiles, SHELL_FILES, t("chatArea.photosVideos")).then(
        (items) => show(channelId, items),
        (error: unknown) => {
          console.error("[Upload] photo selection failed:", error);
          showAlert(t("chatArea.photoSelectFailed", { error: errorText(error) }));
        },
      );
    },
    [enabled, t, show, channelId],
  );

  const onDropped = useCallback(
    (paths: string[]) => {
      itemsFromPaths(paths, SHELL_FILES).then(
        (items) => show(channelId, items),
        (error: unknown) => {
          console.error("[Upload] dropped files could not be read:", error);
          showAlert(t("chatArea.fileSendFailed", { error: errorText(error) }));
        },
      );
    },
    [show, channelId, t],
  );
  const dragging = useFileDrop(onDropped, enabled);

  const onChosen = (input: HTMLInputElement) => {
    const items = input.files === null ? [] : itemsFromChooser(input.files);
    // Emptied, so that choosing the same file again is a change.
    input.value = "";
    show(channelId, items);
  };

  const send = (items: FileItem[], caption: string, sendOriginal: boolean) => {
    if (preview === null) return;
    const target = preview.channelId;
    setPreview(null);
    const deps = createFileSendDeps({ channelId: target, textSend: { ...textSend, scrollToEnd }, busy });
    const sendCaption = (text: string) =>
      sendTextMessage(textSend, { channelId: target, text, replyTo: null, clientMsgId: crypto.randomUUID() });
    const replyToId = takeReplyTarget?.()?.id ?? null;
    sendAttachments(deps, items, caption, sendOriginal, replyToId, sendCaption).catch((error: unknown) => {
      console.error("Failed to send files:", error);
    });
  };

  const layer = (
    <>
      <input
        ref={chooserRef}
        type="file"
        multiple
        hidden
        className="chat-file-input"
        onChange={(event) => onChosen(event.currentTarget)}
      />
      {dragging && <FileDropOverlay />}
      {preview !== null && (
        <AttachPreviewDialog
          key={preview.key}
          items={preview.items}
          showOriginalToggle={currentUser.can_send_original}
          onCancel={() => setPreview(null)}
          onSend={send}
        />
      )}
    </>
  );
  return { pick, layer };
}
