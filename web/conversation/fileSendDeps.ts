// What a file send needs, built over the view's own services: the real-time
// client and cache of its text road, the one pending-send store (so a card
// outlives the view and a restart), the native message dialog for alerts
// and the view's busy flag.
import { i18n } from "../appearance/i18n";
import { uploadPreparation } from "../media";
import { normalizeMessage, type Message, type Wire } from "../server/records";
import { message as messageDialog } from "../shell/dialog";
import { hasLocalFileEndpoint, localFileUrl } from "../shell/localFile";
import type { Store } from "../widgets/createStore";
import { pendingSendStore, type PendingSend, type PendingSendStore } from "./pendingSends";
import type { RebuiltSource, RetryDeps } from "./pendingSendsActions";
import type { SendBusyState, TextSendContext } from "./textSend";
import { sendFiles, type FileSendDeps, type FileSendSink, type PendingFileSend } from "./uploadPipeline";
import { previewBoxSize } from "./uploadPreview";
import type { FileItem } from "./uploadRules";

/** Shows a message the user has to acknowledge; a dialog that cannot open is logged. */
export function showAlert(text: string): void {
  messageDialog(text, { kind: "warning" }).catch((error: unknown) => {
    console.warn("[Upload] alert could not be shown:", text, error);
  });
}

function isoOf(time: number): string {
  return new Date(time).toISOString();
}

/** The store's record of a file send the pipeline starts. */
export function pendingSendOf(item: PendingFileSend, senderId: string): PendingSend {
  const send: PendingSend = {
    clientMsgId: item.clientMsgId,
    channelId: item.channelId,
    senderId,
    type: item.type,
    status: item.status,
    uploadProgress: item.uploadProgress,
    sources: item.sources.map((source) => ({ ...source })),
    createdAt: isoOf(item.createdAt),
    canRetry: item.canRetry,
  };
  if (item.localUrl !== undefined) send.localBlobUrl = item.localUrl;
  if (item.previewSize !== undefined) send.previewSize = item.previewSize;
  if (item.caption !== "") send.caption = item.caption;
  if (item.error !== undefined) send.error = item.error;
  return send;
}

/** A pipeline change as the store's fields (the reply id is the pipeline's own). */
export function pendingPatchOf(patch: Partial<PendingFileSend>): Partial<PendingSend> {
  const out: Partial<PendingSend> = {};
  if (patch.status !== undefined) out.status = patch.status;
  if (patch.uploadProgress !== undefined) out.uploadProgress = patch.uploadProgress;
  if (patch.error !== undefined) out.error = patch.error;
  if (patch.localUrl !== undefined) out.localBlobUrl = patch.localUrl;
  if (patch.previewSize !== undefined) out.previewSize = patch.previewSize;
  if (patch.caption !== undefined) out.caption = patch.caption;
  if (patch.sources !== undefined) out.sources = patch.sources.map((source) => ({ ...source }));
  if (patch.canRetry !== undefined) out.canRetry = patch.canRetry;
  if (patch.createdAt !== undefined) out.createdAt = isoOf(patch.createdAt);
  return out;
}

/** The pending-send store as the pipeline's sink, for sends of `senderId`. */
export function pendingSinkOver(store: PendingSendStore, senderId: string): FileSendSink {
  return {
    add: (item) => store.addPendingSend(pendingSendOf(item, senderId)),
    update: (clientMsgId, patch) => {
      const fields = pendingPatchOf(patch);
      if (Object.keys(fields).length > 0) store.updatePendingSend(clientMsgId, fields);
    },
    remove: (clientMsgId) => store.removePendingSend(clientMsgId),
    setMultipart: (clientMsgId, ref) => store.setPendingMultipart(clientMsgId, ref),
    complete: (clientMsgId, answer, localBlobUrl) => {
      const stored = normalizeMessage(answer);
      if (stored === null) {
        store.removePendingSend(clientMsgId);
        return;
      }
      // The store revokes a blob URL with the card; only a URL that stays
      // valid may go on as the message's local preview.
      const message: Message & { localBlobUrl?: string } =
        localBlobUrl === undefined || localBlobUrl.startsWith("blob:") ? stored : { ...stored, localBlobUrl };
      store.completePendingSend(clientMsgId, stored.channel_id, message);
    },
  };
}

export interface FileSendOptions {
  channelId: string;
  /** The view's text road: its real-time client, user, cache, sound and scroll. */
  textSend: TextSendContext;
  busy: Store<SendBusyState>;
  store?: PendingSendStore;
  alert?: (text: string) => void;
}

function nextFrame(run: () => void): void {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => run());
  else setTimeout(run, 0);
}

/** The pipeline's dependencies for sends into `channelId`. */
export function createFileSendDeps(options: FileSendOptions): FileSendDeps {
  const { channelId, textSend, busy } = options;
  const store = options.store ?? pendingSendStore;
  const alert = options.alert ?? showAlert;
  return {
    channelId,
    authExpiredText: i18n.t("chatArea.authExpired"),
    prepare: uploadPreparation,
    pending: pendingSinkOver(store, textSend.user.id),
    sendMessage: (params) => textSend.realtime.rpc("sendMessage", params),
    // The message is stored on the server by now: a cache failure must not
    // turn the card into a failed send.
    saveMessage: async (answer: Wire<Message>) => {
      const message = normalizeMessage(answer);
      if (message === null) return;
      await textSend.saveMessage(message).catch((error: unknown) => {
        console.error("[Upload] failed to cache a sent message", message.id, error);
      });
    },
    alert: (key) => alert(i18n.t(key)),
    setBusy: (value) => busy.set({ busy: value }),
    ...(hasLocalFileEndpoint() ? { localFileUrl } : {}),
    blobUrl: (blob) => URL.createObjectURL(blob),
    previewBoxSize,
    playSentSound: () => textSend.playSentSound(),
    // Its scroll waits a frame already; the card needs one more to be laid out.
    scrollToEnd: () => nextFrame(() => textSend.scrollToEnd()),
    newId: () => crypto.randomUUID(),
    now: () => Date.now(),
  };
}

/** A source read again for a retry, as the pipeline's file item. */
export function fileItemOfRebuilt(source: RebuiltSource): FileItem {
  if (source.kind === "file") {
    return {
      file: source.file,
      path: source.path,
      name: source.file.name,
      size: source.file.size,
      type: source.file.type,
    };
  }
  return { path: source.path, name: source.name, size: source.size, type: source.mime };
}

/** The retry's file send: the rebuilt sources into their channel, under the given client message id. */
export function retrySendFilesWith(depsFor: (channelId: string) => FileSendDeps): RetryDeps["sendFiles"] {
  return (sources, send) => {
    const options: { clientMsgId: string; caption?: string } = { clientMsgId: send.clientMsgId };
    if (send.caption !== undefined) options.caption = send.caption;
    void sendFiles(depsFor(send.channelId), sources.map(fileItemOfRebuilt), options);
  };
}
