// Voice clips: the microphone recorded in short slices while the recording
// bar shows, then one file uploaded and sent as an audio message. The
// recorder's format is the first one the engine can record (this engine
// records only MP4 audio), and the file is named and typed by what the
// recorder actually produced.
import type { Message, Wire } from "../server/records";
import type { SendMessageParams } from "../server/rpcCatalogue";
import { createStore, type Store } from "../widgets/createStore";
import type { FileItem, UploadedFile } from "./uploadRules";

/** The formats asked for, best first. */
export const VOICE_FORMATS = ["audio/webm;codecs=opus", "audio/mp4"] as const;
export const VOICE_SLICE_MS = 100;
/** A clip this small holds no sound worth sending (a press released at once). */
export const MIN_CLIP_BYTES = 1000;

/** The first format the engine says it can record; undefined lets the recorder choose. */
export function voiceRecordingType(isTypeSupported: (type: string) => boolean): string | undefined {
  return VOICE_FORMATS.find((type) => isTypeSupported(type));
}

/** "audio/mp4; codecs=mp4a.40.2" -> "audio/mp4"; empty stays empty. */
export function containerOf(mimeType: string): string {
  return (mimeType.split(";")[0] ?? "").trim().toLowerCase();
}

const EXTENSION_BY_CONTAINER: Record<string, string> = {
  "audio/webm": "webm",
  "audio/ogg": "ogg",
  "audio/mp4": "m4a",
};

/** The clip as the file that goes up: "voice_" + ms + the container's extension. */
export function voiceFileOf(blob: Blob, now: number): File {
  const known = EXTENSION_BY_CONTAINER[blob.type];
  const type = known === undefined ? "audio/mp4" : blob.type;
  return new File([blob], `voice_${now}.${known ?? "m4a"}`, { type });
}

/** An alert as its text key and the key's values. */
export interface AlertText {
  key: string;
  values?: Record<string, string>;
}

const CAPTURE_ALERTS: Record<string, string> = {
  NotFoundError: "call.micNotFound",
  // This engine's answer when there is no microphone at all.
  OverconstrainedError: "call.micNotFound",
  NotAllowedError: "call.permissionDenied",
  NotReadableError: "call.deviceInUse",
};

function errorName(error: unknown): string {
  if (typeof error !== "object" || error === null || !("name" in error)) return "";
  return typeof error.name === "string" ? error.name : "";
}

export function errorText(error: unknown): string {
  if (error instanceof Error || error instanceof DOMException) return error.message || error.name;
  return String(error);
}

/** What the user is told when a recording cannot start, or its clip cannot be sent. */
export function voiceAlertOf(error: unknown): AlertText {
  const key = CAPTURE_ALERTS[errorName(error)];
  return key === undefined ? { key: "chatArea.fileSendFailed", values: { error: errorText(error) } } : { key };
}

/** A recorder as the clip needs it; the browser's MediaRecorder in the page. */
export interface ClipRecorder {
  /** The format being recorded, as the recorder names it. */
  readonly mimeType: string;
  start(sliceMs: number): void;
  stop(): void;
  /** No more data or stop callbacks. */
  detach(): void;
}

export interface RecorderEvents {
  onData(slice: Blob): void;
  onStop(): void;
}

export interface VoiceRecorderDeps {
  getMicrophone: () => Promise<MediaStream>;
  isTypeSupported: (type: string) => boolean;
  createRecorder: (stream: MediaStream, mimeType: string | undefined, events: RecorderEvents) => ClipRecorder;
  /** A recording that could not start. */
  onStartFailed: (error: unknown) => void;
}

export interface RecordingState {
  recording: boolean;
  /** Elapsed seconds, counted in tenths. */
  seconds: number;
}

/** A finished clip: its bytes and its counted length. */
export interface VoiceClip {
  blob: Blob;
  seconds: number;
}

interface Running {
  stream: MediaStream;
  recorder: ClipRecorder;
  slices: Blob[];
  counter: ReturnType<typeof setInterval>;
  finished: ((clip: VoiceClip | null) => void) | null;
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

/** One microphone recording at a time: start, then finish (the clip) or cancel. */
export class VoiceRecorder {
  readonly state: Store<RecordingState> = createStore<RecordingState>({ recording: false, seconds: 0 });
  private running: Running | null = null;
  private starting = false;
  /** Bumped by a cancel, so a start still asking for the microphone gives up. */
  private generation = 0;

  constructor(private readonly deps: VoiceRecorderDeps) {}

  async start(): Promise<void> {
    if (this.running !== null || this.starting) return;
    this.starting = true;
    const generation = this.generation;
    let stream: MediaStream | null = null;
    try {
      stream = await this.deps.getMicrophone();
      if (generation !== this.generation) {
        stopTracks(stream);
        return;
      }
      const slices: Blob[] = [];
      const recorder = this.deps.createRecorder(stream, voiceRecordingType(this.deps.isTypeSupported), {
        onData: (slice) => {
          if (slice.size > 0) slices.push(slice);
        },
        onStop: () => this.stopped(),
      });
      recorder.start(VOICE_SLICE_MS);
      let tenths = 0;
      const counter = setInterval(() => {
        tenths += 1;
        this.state.set({ recording: true, seconds: tenths / 10 });
      }, VOICE_SLICE_MS);
      this.running = { stream, recorder, slices, counter, finished: null };
      this.state.set({ recording: true, seconds: 0 });
    } catch (error) {
      if (stream !== null) stopTracks(stream);
      console.error("[Voice] the recording could not start:", error);
      this.deps.onStartFailed(error);
    } finally {
      this.starting = false;
    }
  }

  /** Stops the recording; resolves with the clip, or null when there is none worth sending. */
  finish(): Promise<VoiceClip | null> {
    const running = this.running;
    if (running === null || running.finished !== null) return Promise.resolve(null);
    return new Promise((resolve) => {
      running.finished = resolve;
      try {
        running.recorder.stop();
      } catch (error) {
        // A recorder already stopped by itself (its device gone) has sent its stop.
        console.warn("[Voice] the recorder could not be stopped:", error);
        this.stopped();
      }
    });
  }

  /** Stops the recording and drops what was recorded. */
  cancel(): void {
    this.generation += 1;
    const running = this.running;
    if (running === null) return;
    running.recorder.detach();
    try {
      running.recorder.stop();
    } catch (error) {
      console.warn("[Voice] the recorder could not be stopped:", error);
    }
    this.release(running);
    running.finished?.(null);
  }

  private stopped(): void {
    const running = this.running;
    if (running === null) return;
    running.recorder.detach();
    const seconds = this.state.get().seconds;
    this.release(running);
    const type = containerOf(running.recorder.mimeType) || containerOf(running.slices[0]?.type ?? "");
    const blob = new Blob(running.slices, { type });
    running.finished?.(blob.size < MIN_CLIP_BYTES ? null : { blob, seconds });
  }

  private release(running: Running): void {
    clearInterval(running.counter);
    stopTracks(running.stream);
    this.running = null;
    this.state.set({ recording: false, seconds: 0 });
  }
}

/** The browser's MediaRecorder as a clip recorder. */
export function browserRecorder(
  stream: MediaStream,
  mimeType: string | undefined,
  events: RecorderEvents,
): ClipRecorder {
  const recorder = mimeType === undefined ? new MediaRecorder(stream) : new MediaRecorder(stream, { mimeType });
  const onData = (event: BlobEvent) => events.onData(event.data);
  const onStop = () => events.onStop();
  recorder.addEventListener("dataavailable", onData);
  recorder.addEventListener("stop", onStop);
  return {
    get mimeType() {
      return recorder.mimeType || (mimeType ?? "");
    },
    start: (sliceMs) => recorder.start(sliceMs),
    stop: () => {
      if (recorder.state !== "inactive") recorder.stop();
    },
    detach: () => {
      recorder.removeEventListener("dataavailable", onData);
      recorder.removeEventListener("stop", onStop);
    },
  };
}

export interface VoiceSendDeps {
  channelId: string;
  upload(item: FileItem): Promise<UploadedFile>;
  sendMessage(params: SendMessageParams): Promise<Wire<Message>>;
  /** The stored message, to the list and the channel list. */
  sent(answer: Wire<Message>): void;
  setBusy(busy: boolean): void;
  alert(text: AlertText): void;
  now(): number;
}

/** Uploads the clip and sends it as an audio message; a failure is told to the user. */
export async function sendVoiceClip(deps: VoiceSendDeps, clip: VoiceClip): Promise<void> {
  deps.setBusy(true);
  try {
    const file = voiceFileOf(clip.blob, deps.now());
    const uploaded = await deps.upload({ file, name: file.name, size: file.size, type: file.type });
    const answer = await deps.sendMessage({
      channel_id: deps.channelId,
      type: "audio",
      content: "",
      file_url: uploaded.file_path,
      file_name: uploaded.filename,
      duration: Math.round(clip.seconds),
      file_size: file.size,
    });
    deps.sent(answer);
  } catch (error) {
    console.error("[Voice] the clip could not be sent:", error);
    deps.alert({ key: "chatArea.fileSendFailed", values: { error: errorText(error) } });
  } finally {
    deps.setBusy(false);
  }
}
