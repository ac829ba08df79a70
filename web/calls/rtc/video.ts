// Video tracks drawn on a canvas, for the call and meeting screens. In the
// browser (Chromium) a track plays in a hidden video element whose frames
// are drawn; on the shell's engine, whose web engine can play neither a
// stream nor a shell: URL, the track's VP8 frames come from the engine and
// are decoded here (WebCodecs). Either way each new frame is drawn once,
// scaled to cover the canvas, optionally mirrored (the own picture).
import * as engine from "../../shell/rtc";
import { FrameReader, type EncodedFrame } from "./frames";
import { ShellMediaTrack } from "./shellTracks";

export interface AttachOptions {
  /** Mirrored horizontally, as the own picture is shown. */
  mirrored?: boolean;
  /** Called once, after the first frame is drawn. */
  onFirstFrame?: () => void;
}

/** A decoded picture, drawn and then closed. */
export interface Picture {
  source: CanvasImageSource;
  width: number;
  height: number;
  close(): void;
}

export interface FrameDecoder {
  decode(frame: EncodedFrame): void;
  /** Frames given and not yet decoded. */
  readonly queueSize: number;
  close(): void;
}

export type DecoderFactory = (output: (picture: Picture) => void, fail: (error: unknown) => void) => FrameDecoder;

// Past this many frames waiting to decode, the page is behind: it skips to
// the next key frame rather than fall further behind the call.
const MAX_QUEUE = 4;

let mediaElementMade = false;

/** WebCodecs' decoder, where the web engine has it. */
export const webCodecsDecoder: DecoderFactory = (output, fail) => {
  if (typeof VideoDecoder !== "function")
    throw new DOMException("this web engine cannot decode video", "NotSupportedError");
  // WebKitGTK's web process crashes when WebCodecs is first used before any
  // media element exists.
  if (!mediaElementMade) {
    document.createElement("video").canPlayType("video/mp4");
    mediaElementMade = true;
  }
  const decoder = new VideoDecoder({
    output: (frame) =>
      output({ source: frame, width: frame.displayWidth, height: frame.displayHeight, close: () => frame.close() }),
    error: fail,
  });
  decoder.configure({ codec: "vp8", optimizeForLatency: true });
  return {
    decode: (frame) =>
      decoder.decode(
        new EncodedVideoChunk({ type: frame.key ? "key" : "delta", timestamp: frame.timestamp, data: frame.data }),
      ),
    get queueSize() {
      return decoder.decodeQueueSize;
    },
    close: () => {
      if (decoder.state !== "closed") decoder.close();
    },
  };
};

type Sink = (picture: Picture) => void;

/**
 * One engine track's pictures, decoded once for every canvas that shows
 * it; it stops when the last one goes or the stream ends.
 */
export class VideoFeed {
  private readonly sinks = new Set<Sink>();
  private readonly reader = new FrameReader();
  private stream: ReadableStreamDefaultReader<Uint8Array> | null = null;
  private decoder: FrameDecoder | null = null;
  private waitingForKey = true;
  private stopped = false;

  constructor(
    private readonly open: () => Promise<ReadableStream<Uint8Array>>,
    private readonly makeDecoder: DecoderFactory,
    private readonly onStop: () => void = () => {},
  ) {
    void this.run();
  }

  get active(): boolean {
    return !this.stopped;
  }

  add(sink: Sink): void {
    this.sinks.add(sink);
  }

  remove(sink: Sink): void {
    this.sinks.delete(sink);
    if (this.sinks.size === 0) this.stop();
  }

  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    this.stream?.cancel().catch(() => {});
    this.decoder?.close();
    this.decoder = null;
    this.onStop();
  }

  private async run(): Promise<void> {
    try {
      const stream = await this.open();
      this.stream = stream.getReader();
      if (this.stopped) {
        await this.stream.cancel();
        return;
      }
      for (;;) {
        const { done, value } = await this.stream.read();
        if (done || this.stopped) break;
        for (const frame of this.reader.push(value)) this.deliver(frame);
      }
    } catch (failure) {
      // A track that ended meanwhile, or a broken stream: the picture stops.
      if (!this.stopped) console.warn("rtc: a video stream failed:", failure);
    }
    this.stop();
  }

  private deliver(frame: EncodedFrame): void {
    if (this.stopped) return;
    this.decoder ??= this.makeDecoder(
      (picture) => this.show(picture),
      (error) => {
        // A decoder that failed is closed: the next key frame starts a new one.
        console.warn("rtc: a video frame cannot be decoded:", error);
        this.decoder = null;
        this.waitingForKey = true;
      },
    );
    if (!frame.key && (this.waitingForKey || this.decoder.queueSize > MAX_QUEUE)) {
      this.waitingForKey = true;
      return;
    }
    this.waitingForKey = false;
    try {
      this.decoder.decode(frame);
    } catch (error) {
      console.warn("rtc: a video frame is refused:", error);
      this.decoder.close();
      this.decoder = null;
      this.waitingForKey = true;
    }
  }

  private show(picture: Picture): void {
    try {
      if (!this.stopped) for (const sink of this.sinks) sink(picture);
    } finally {
      picture.close();
    }
  }
}

/**
 * Draws `source` to cover the canvas, centred. The backing store follows
 * the canvas's size times the device pixel ratio, resized only when that
 * changes; a canvas not laid out takes the picture's size.
 */
export function drawCover(
  canvas: HTMLCanvasElement,
  source: CanvasImageSource,
  width: number,
  height: number,
  mirrored: boolean,
): boolean {
  const context = canvas.getContext("2d");
  if (!context || width <= 0 || height <= 0) return false;
  const ratio = globalThis.devicePixelRatio || 1;
  const targetWidth = Math.round(canvas.clientWidth * ratio) || width;
  const targetHeight = Math.round(canvas.clientHeight * ratio) || height;
  if (canvas.width !== targetWidth) canvas.width = targetWidth;
  if (canvas.height !== targetHeight) canvas.height = targetHeight;
  const scale = Math.max(targetWidth / width, targetHeight / height);
  const drawnWidth = width * scale;
  const drawnHeight = height * scale;
  if (mirrored) context.setTransform(-1, 0, 0, 1, targetWidth, 0);
  else context.setTransform(1, 0, 0, 1, 0, 0);
  context.drawImage(source, (targetWidth - drawnWidth) / 2, (targetHeight - drawnHeight) / 2, drawnWidth, drawnHeight);
  return true;
}

const feeds = new Map<ShellMediaTrack, VideoFeed>();

/** The feed of an engine track, shared by every canvas that shows it. */
export function feedOf(track: ShellMediaTrack, makeDecoder: DecoderFactory = webCodecsDecoder): VideoFeed {
  const running = feeds.get(track);
  if (running?.active) return running;
  const feed = new VideoFeed(
    () => engine.openVideo(track.id, track.connection ?? undefined),
    makeDecoder,
    () => {
      if (feeds.get(track) === feed) feeds.delete(track);
    },
  );
  feeds.set(track, feed);
  track.whenStopped(() => feed.stop());
  return feed;
}

function attachNative(track: MediaStreamTrack, canvas: HTMLCanvasElement, options: AttachOptions): () => void {
  const video = document.createElement("video");
  video.muted = true;
  video.playsInline = true;
  video.autoplay = true;
  video.srcObject = new MediaStream([track]);
  void video.play().catch(() => {});
  let first = true;
  let callback = 0;
  const draw = () => {
    if (drawCover(canvas, video, video.videoWidth, video.videoHeight, options.mirrored ?? false) && first) {
      first = false;
      options.onFirstFrame?.();
    }
    callback = video.requestVideoFrameCallback(draw);
  };
  callback = video.requestVideoFrameCallback(draw);
  return () => {
    video.cancelVideoFrameCallback(callback);
    video.srcObject = null;
  };
}

/**
 * Shows `track` on `canvas` until the returned function is called (or the
 * track ends): each new frame drawn once, to cover the canvas.
 */
export function attachVideo(
  track: ShellMediaTrack | MediaStreamTrack,
  canvas: HTMLCanvasElement,
  options: AttachOptions = {},
  makeDecoder: DecoderFactory = webCodecsDecoder,
): () => void {
  if (!(track instanceof ShellMediaTrack)) return attachNative(track, canvas, options);
  if (track.kind !== "video" || track.readyState === "ended") return () => {};
  const feed = feedOf(track, makeDecoder);
  let first = true;
  const sink: Sink = (picture) => {
    if (drawCover(canvas, picture.source, picture.width, picture.height, options.mirrored ?? false) && first) {
      first = false;
      options.onFirstFrame?.();
    }
  };
  feed.add(sink);
  return () => feed.remove(sink);
}
