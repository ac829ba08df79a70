// What the user can do with a file card: retry a failed send from the files'
// paths, or cancel one (an upload under way is paused while the question is
// open, so no further part goes out meanwhile).
import { i18n } from "../appearance/i18n";
import { ask } from "../shell/dialog";
import { readFile, stat } from "../shell/fs";
import type { PendingSend, PendingSendSource, PendingSendStore } from "./pendingSends";
import {
  editChannelMessages,
  removeOptimistic,
  sendTextMessage,
  type OpenMessageList,
  type TextSendContext,
} from "./textSend";

/** A source ready to send again: an image read whole, any other file streamed later from its path. */
export type RebuiltSource =
  { kind: "file"; path: string; file: File } | { kind: "path"; path: string; name: string; size: number; mime: string };

export type RetryAlert = { key: "chatArea.retryNeedsReselect" } | { key: "chatArea.retrySourceMissing"; name: string };

export interface RetryDeps {
  store: PendingSendStore;
  readSource(source: PendingSendSource & { path: string }): Promise<RebuiltSource>;
  /** Starts the file send; the same client message id lets the server answer a stored send instead of storing it twice. */
  sendFiles(
    sources: RebuiltSource[],
    send: { channelId: string; caption: string | undefined; clientMsgId: string },
  ): void;
  alert(alert: RetryAlert): void;
}

/** Reads a source again from its path: an image whole, anything else only its size. */
export async function readSourceFromPath(source: PendingSendSource & { path: string }): Promise<RebuiltSource> {
  if (source.mime.startsWith("image/")) {
    const bytes = await readFile(source.path);
    return { kind: "file", path: source.path, file: new File([bytes], source.name, { type: source.mime }) };
  }
  const info = await stat(source.path);
  return { kind: "path", path: source.path, name: source.name, size: info.size, mime: source.mime };
}

function withPath(source: PendingSendSource): source is PendingSendSource & { path: string } {
  return typeof source.path === "string" && source.path !== "";
}

export async function retryPendingSend(item: PendingSend, deps: RetryDeps): Promise<void> {
  const { store } = deps;
  const sources = item.sources.filter(withPath);
  if (!item.canRetry || sources.length !== item.sources.length) {
    deps.alert({ key: "chatArea.retryNeedsReselect" });
    store.removePendingSend(item.clientMsgId);
    return;
  }
  let rebuilt: RebuiltSource[];
  try {
    rebuilt = await Promise.all(sources.map((source) => deps.readSource(source)));
  } catch (error) {
    console.error("[Upload] retry could not read a source", item.clientMsgId, error);
    store.updatePendingSend(item.clientMsgId, {
      status: "failed",
      error: error instanceof Error ? error.message : String(error),
    });
    deps.alert({ key: "chatArea.retrySourceMissing", name: item.sources[0]?.name ?? "" });
    return;
  }
  store.removePendingSend(item.clientMsgId);
  deps.sendFiles(rebuilt, { channelId: item.channelId, caption: item.caption, clientMsgId: item.clientMsgId });
}

/**
 * Sends a text that a restart brought back again, under its own client
 * message id: the server answers with the message it already stored, when
 * the first try reached it, instead of storing it twice.
 */
export function retryPendingText(item: PendingSend, store: PendingSendStore, ctx: TextSendContext): Promise<void> {
  store.removePendingSend(item.clientMsgId);
  return sendTextMessage(ctx, {
    channelId: item.channelId,
    text: item.text?.content ?? "",
    replyTo: item.text?.replyTo ?? null,
    clientMsgId: item.clientMsgId,
  });
}

/** The running upload of a send, as a cancel needs it. */
export interface RunningUpload {
  pause(): void;
  resume(): void;
  /** Aborts the upload; its own failure path removes the card and the server-side upload. */
  abort(): void;
}

export interface CancelDeps {
  store: PendingSendStore;
  list: OpenMessageList;
  runningUpload(clientMsgId: string): RunningUpload | null;
  confirm(): Promise<boolean>;
}

/** The native question before a cancel; a dialog that fails counts as "no". */
export function confirmCancelUpload(): Promise<boolean> {
  return ask(i18n.t("chatArea.cancelUploadConfirm"), {
    title: i18n.t("common.confirm"),
    kind: "warning",
    okLabel: i18n.t("common.yes"),
    cancelLabel: i18n.t("common.no"),
  });
}

export async function cancelPendingSend(clientMsgId: string, deps: CancelDeps): Promise<void> {
  const upload = deps.runningUpload(clientMsgId);
  upload?.pause();
  try {
    let yes = false;
    try {
      yes = await deps.confirm();
    } catch (error) {
      console.warn("[Upload] cancel question failed", error);
    }
    if (!yes) return;
    const running = deps.runningUpload(clientMsgId);
    if (running !== null) {
      running.abort();
      return;
    }
    const channelId = deps.store.getPendingSend(clientMsgId)?.channelId ?? deps.list.openChannelId();
    deps.store.removePendingSend(clientMsgId);
    if (channelId !== null)
      editChannelMessages(deps.list, channelId, (messages) => removeOptimistic(messages, clientMsgId));
  } finally {
    upload?.resume();
  }
}
