// A file message from the dialog to the list: split into messages, checked
// against the limits, shown at once as a pending item, uploaded file by file
// in parallel (pausable and cancellable), then sent with the stored paths.
import type { Message, Wire } from "../server/records";
import type { SendMessageParams } from "../server/rpcCatalogue";
import { passGate } from "../server/storage";
import { UploadGate } from "./uploadGate";
import { uploadFile, type Size, type UploadContext } from "./uploadFile";
import {
  firstOverLimit,
  isMedia,
  kindOf,
  messageTypeOf,
  outgoingFile,
  planAttachments,
  TOO_LARGE_ALERT,
  UploadProgress,
  type FileItem,
  type FileMessageType,
} from "./uploadRules";

export interface PendingFileSource {
  path?: string;
  name: string;
  size: number;
  mime: string;
}

/** What a running file message shows in the list until the server stores it. */
export interface PendingFileSend {
  clientMsgId: string;
  channelId: string;
  type: FileMessageType;
  status: "uploading" | "sending" | "failed";
  uploadProgress: number;
  localUrl?: string;
  previewSize?: Size;
  caption: string;
  sources: PendingFileSource[];
  createdAt: number;
  canRetry: boolean;
  replyToId?: string;
  error?: string;
}

/** The pending-send store as file sending uses it. */
export interface FileSendSink {
  add(item: PendingFileSend): void;
  update(clientMsgId: string, patch: Partial<PendingFileSend>): void;
  remove(clientMsgId: string): void;
  complete(clientMsgId: string, message: Wire<Message>, localBlobUrl: string | undefined): void;
  setMultipart(clientMsgId: string, ref: { filePath: string; uploadId: string } | null): void;
}

/** The abort controller and gate of each running file message, by client message id (cancel uses them). */
export const runningUploads = new Map<string, { controller: AbortController; gate: UploadGate }>();

export interface FileSendDeps extends UploadContext {
  pending: FileSendSink;
  sendMessage(params: SendMessageParams): Promise<Wire<Message>>;
  /** Keeps a stored message in the local cache. */
  saveMessage?(message: Wire<Message>): void | Promise<void>;
  alert(key: string): void;
  setBusy(busy: boolean): void;
  /** The shell's URL of a local file, for previews. */
  localFileUrl?(path: string): string;
  blobUrl?(blob: Blob): string;
  previewBoxSize?(source: Blob | string, isVideo: boolean): Promise<Size>;
  playSentSound?(): void;
  scrollToEnd?(): void;
  newId(): string;
  now(): number;
}

export interface SendFilesOptions {
  clientMsgId?: string;
  localUrl?: string;
  previewSize?: Size;
  replyToId?: string;
  caption?: string;
}

function isAbortError(error: unknown): boolean {
  return error instanceof Error && error.name === "AbortError";
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function previewUrlOf(deps: FileSendDeps, file: FileItem): string | undefined {
  if (file.path !== undefined && deps.localFileUrl !== undefined) return deps.localFileUrl(file.path);
  if (file.file !== undefined && deps.blobUrl !== undefined) return deps.blobUrl(file.file);
  return undefined;
}

/** `sendFiles`: one file message. Resolves once it is sent, failed, refused or cancelled. */
export async function sendFiles(
  deps: FileSendDeps,
  files: readonly FileItem[],
  options: SendFilesOptions = {},
): Promise<void> {
  const over = firstOverLimit(files);
  if (over !== null) {
    if (options.clientMsgId !== undefined) deps.pending.remove(options.clientMsgId);
    deps.alert(TOO_LARGE_ALERT[over]);
    return;
  }
  const first = files[0];
  if (first === undefined) return;
  deps.setBusy(true);
  const clientMsgId = options.clientMsgId ?? deps.newId();
  const type = messageTypeOf(files);
  const media = isMedia(first);
  const localUrl = media ? (options.localUrl ?? previewUrlOf(deps, first)) : undefined;
  let previewSize = options.previewSize;
  if (media && previewSize === undefined && deps.previewBoxSize !== undefined) {
    const measured = localUrl ?? first.file;
    if (measured !== undefined) previewSize = await deps.previewBoxSize(measured, kindOf(first.type) === "video");
  }
  const caption = options.caption ?? "";
  const item: PendingFileSend = {
    clientMsgId,
    channelId: deps.channelId,
    type,
    status: "uploading",
    uploadProgress: 0,
    caption,
    sources: files.map((file) => ({
      ...(file.path === undefined ? {} : { path: file.path }),
      name: file.name,
      size: file.size,
      mime: file.type,
    })),
    createdAt: deps.now(),
    canRetry: files.every((file) => file.path !== undefined),
  };
  if (localUrl !== undefined) item.localUrl = localUrl;
  if (previewSize !== undefined) item.previewSize = previewSize;
  if (options.replyToId !== undefined) item.replyToId = options.replyToId;
  deps.pending.add(item);
  if (options.clientMsgId === undefined) deps.playSentSound?.();
  deps.scrollToEnd?.();

  const controller = new AbortController();
  const gate = new UploadGate();
  runningUploads.set(clientMsgId, { controller, gate });
  const progress = new UploadProgress(files.length);
  const show = (value: number) => deps.pending.update(clientMsgId, { uploadProgress: value });
  try {
    const uploaded = await Promise.all(
      files.map(async (file) => {
        const result = await uploadFile(deps, file, {
          signal: controller.signal,
          gate,
          onProgress: (p) => show(progress.fileProgress(p)),
          onMultipart: (ref) => deps.pending.setMultipart(clientMsgId, ref),
        });
        show(progress.fileFinished());
        return result;
      }),
    );
    await passGate(gate, controller.signal);
    if (controller.signal.aborted) {
      deps.pending.remove(clientMsgId);
      return;
    }
    deps.pending.update(clientMsgId, { status: "sending", uploadProgress: 0.95 });
    const params: SendMessageParams = {
      channel_id: deps.channelId,
      type,
      content: caption,
      client_msg_id: clientMsgId,
      files: uploaded.map(outgoingFile),
      file_size: uploaded.reduce((sum, file) => sum + file.size, 0),
    };
    if (options.replyToId !== undefined) params.reply_to_id = options.replyToId;
    const answer = await deps.sendMessage(params);
    if (typeof answer.id === "string" && answer.id !== "") {
      await deps.saveMessage?.(answer);
      deps.pending.complete(clientMsgId, answer, localUrl);
    }
  } catch (error) {
    if (controller.signal.aborted || isAbortError(error)) {
      deps.pending.remove(clientMsgId);
    } else {
      console.error("Failed to send files:", error);
      deps.pending.update(clientMsgId, { status: "failed", error: errorText(error) });
    }
  } finally {
    if (runningUploads.get(clientMsgId)?.controller === controller) runningUploads.delete(clientMsgId);
    deps.setBusy(false);
  }
}

/** A caption sent on its own goes by the text road (optimistic item, retry), given by the caller. */
export type SendCaptionText = (caption: string) => Promise<void>;

/** `sendAttachments`: the dialog's send. Resolves once every message it started has settled. */
export async function sendAttachments(
  deps: FileSendDeps,
  items: readonly FileItem[],
  caption: string,
  sendOriginal: boolean,
  replyToId: string | null,
  sendCaptionText: SendCaptionText,
): Promise<void> {
  if (items.length === 0) return;
  const files = items.map((item) => ({ ...item, sendOriginal }));
  const only = files.length === 1 ? files[0] : undefined;
  if (only !== undefined && only.path !== undefined && isMedia(only)) {
    // One photo or video from disk: its card shows at once, before any preparation.
    const clientMsgId = deps.newId();
    const localUrl = deps.localFileUrl?.(only.path);
    const previewSize =
      localUrl !== undefined && deps.previewBoxSize !== undefined
        ? await deps.previewBoxSize(localUrl, kindOf(only.type) === "video")
        : undefined;
    const item: PendingFileSend = {
      clientMsgId,
      channelId: deps.channelId,
      type: messageTypeOf([only]),
      status: "uploading",
      uploadProgress: 0,
      caption,
      sources: [{ path: only.path, name: only.name, size: 0, mime: only.type }],
      createdAt: deps.now(),
      canRetry: true,
    };
    if (localUrl !== undefined) item.localUrl = localUrl;
    if (previewSize !== undefined) item.previewSize = previewSize;
    if (replyToId !== null) item.replyToId = replyToId;
    deps.pending.add(item);
    deps.playSentSound?.();
    deps.scrollToEnd?.();
    const options: SendFilesOptions = { clientMsgId, caption };
    if (localUrl !== undefined) options.localUrl = localUrl;
    if (previewSize !== undefined) options.previewSize = previewSize;
    if (replyToId !== null) options.replyToId = replyToId;
    await sendFiles(deps, [only], options);
    return;
  }
  const plan = planAttachments(files, caption, replyToId);
  const sends: Promise<void>[] = [];
  if (plan.captionAlone !== null) {
    sends.push(
      sendCaptionText(plan.captionAlone).catch((error: unknown) => {
        console.error("Failed to send the caption:", error);
      }),
    );
  }
  for (const batch of plan.batches) {
    const options: SendFilesOptions = {};
    if (batch.caption !== undefined) options.caption = batch.caption;
    if (batch.replyToId !== undefined) options.replyToId = batch.replyToId;
    sends.push(sendFiles(deps, batch.files, options));
  }
  await Promise.all(sends);
}
