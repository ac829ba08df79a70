// WebKit's H.264 encoder takes no codec string it has to guess: the toolkit
// hands it the frames through this encoder, configured for Constrained
// Baseline level 3.1 and length-prefixed units (what MP4 carries).
import { CustomVideoEncoder, EncodedPacket, registerEncoder, type VideoCodec, type VideoSample } from "mediabunny";

/** The user agent is WebKit's own, not a Chromium that also names AppleWebKit. */
export function isWebKitEngine(userAgent: string): boolean {
  return userAgent.includes("AppleWebKit") && !/Chrome|Chromium|Edg\//.test(userAgent);
}

export const IS_WEBKIT_ENGINE = typeof navigator !== "undefined" && isWebKitEngine(navigator.userAgent);

export const WEBKIT_AVC_CODEC = "avc1.42001f";

export class WebKitAvcEncoder extends CustomVideoEncoder {
  private encoder: VideoEncoder | null = null;

  static override supports(codec: VideoCodec): boolean {
    return codec === "avc" && IS_WEBKIT_ENGINE;
  }

  init(): void {
    const encoder = new VideoEncoder({
      output: (chunk, metadata) => this.onPacket(EncodedPacket.fromEncodedChunk(chunk), metadata),
      error: (error) => this.onError(error),
    });
    encoder.configure({ ...this.config, codec: WEBKIT_AVC_CODEC, avc: { format: "avc" } });
    this.encoder = encoder;
  }

  encode(sample: VideoSample, options: VideoEncoderEncodeOptions): void {
    const frame = sample.toVideoFrame();
    try {
      this.opened().encode(frame, options);
    } finally {
      frame.close();
    }
  }

  async flush(): Promise<void> {
    await this.opened().flush();
  }

  close(): void {
    if (this.encoder !== null && this.encoder.state !== "closed") this.encoder.close();
    this.encoder = null;
  }

  private opened(): VideoEncoder {
    if (this.encoder === null) throw new Error("the H.264 encoder is not open");
    return this.encoder;
  }
}

let registered = false;

/** Registers the encoder with the toolkit once; only WebKit engines use it. */
export function registerWebKitAvcEncoder(): void {
  if (registered) return;
  registered = true;
  registerEncoder(WebKitAvcEncoder);
}
