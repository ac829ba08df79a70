// The engine's video streams as frames: each a 16-byte header (u32 LE
// length, u32 LE flags with 1 for a key frame, u64 LE timestamp in
// microseconds) and the frame's VP8 bytes. Chunks of the response split
// frames anywhere.

export interface EncodedFrame {
  key: boolean;
  /** Microseconds. */
  timestamp: number;
  data: Uint8Array;
}

const HEADER = 16;
const KEY = 1;
/** No camera's VP8 frame is larger; a larger length is a broken stream. */
export const MAX_FRAME = 8 * 1024 * 1024;

export class FrameReader {
  private pending: Uint8Array = new Uint8Array(0);

  /** The frames the chunk completes; throws on a length no frame has. */
  push(chunk: Uint8Array): EncodedFrame[] {
    let buffer = chunk;
    if (this.pending.length > 0) {
      buffer = new Uint8Array(this.pending.length + chunk.length);
      buffer.set(this.pending);
      buffer.set(chunk, this.pending.length);
    }
    const frames: EncodedFrame[] = [];
    let at = 0;
    while (buffer.length - at >= HEADER) {
      const view = new DataView(buffer.buffer, buffer.byteOffset + at, HEADER);
      const length = view.getUint32(0, true);
      if (length > MAX_FRAME) throw new RangeError(`a video frame of ${length} bytes`);
      if (buffer.length - at < HEADER + length) break;
      const flags = view.getUint32(4, true);
      // Whole microseconds well inside 2^53: a call never lasts 285 years.
      const timestamp = Number(view.getBigUint64(8, true));
      frames.push({ key: (flags & KEY) !== 0, timestamp, data: buffer.slice(at + HEADER, at + HEADER + length) });
      at += HEADER + length;
    }
    this.pending = buffer.slice(at);
    return frames;
  }
}
