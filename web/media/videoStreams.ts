// The toolkit's reads and writes go to the shell's file handles: the source
// is pulled range by range from disk and the output is written chunk by
// chunk at its own position, so no video is ever held whole in memory.
import { StreamTarget, type CustomSourceOptions, type StreamTargetChunk } from "mediabunny";

/** What the streams need of an open file (the shell's `FileHandle`). */
export interface SeekableFile {
  read(length: number): Promise<Uint8Array>;
  write(data: Uint8Array<ArrayBuffer>): Promise<number>;
  seek(offset: number, whence?: "start" | "current" | "end"): Promise<number>;
}

/**
 * Bytes [start, end) of the file: seek there, then read until the range is
 * full; a file that ends early gives the shorter range.
 */
export async function readRange(file: SeekableFile, start: number, end: number): Promise<Uint8Array> {
  await file.seek(start, "start");
  const wanted = end - start;
  const parts: Uint8Array[] = [];
  let got = 0;
  while (got < wanted) {
    const part = await file.read(wanted - got);
    if (part.length === 0) break;
    parts.push(part);
    got += part.length;
  }
  if (parts.length === 1 && parts[0] !== undefined) return parts[0];
  const range = new Uint8Array(got);
  let at = 0;
  for (const part of parts) {
    range.set(part, at);
    at += part.length;
  }
  return range;
}

/** The toolkit's source options over an open file of `size` bytes. */
export function fileSourceOptions(file: SeekableFile, size: number): CustomSourceOptions {
  // One read at a time: the handle has a single position.
  let queue: Promise<unknown> = Promise.resolve();
  return {
    getSize: () => size,
    read: (start, end) => {
      const range = queue.then(() => readRange(file, start, end));
      queue = range.catch(() => undefined);
      return range;
    },
    prefetchProfile: "fileSystem",
  };
}

/** Writes one chunk at its position: seek, then write until every byte is out. */
export async function writeChunk(file: SeekableFile, chunk: StreamTargetChunk): Promise<void> {
  await file.seek(chunk.position, "start");
  let data = chunk.data;
  while (data.length > 0) {
    const written = await file.write(data);
    if (!(written > 0)) throw new Error(`writing at ${chunk.position} stopped with ${data.length} bytes left`);
    data = data.subarray(written);
  }
}

/** The toolkit's target writing into an open file. */
export function fileTarget(file: SeekableFile): StreamTarget {
  const writable = new WritableStream<StreamTargetChunk>({ write: (chunk) => writeChunk(file, chunk) });
  return new StreamTarget(writable, { chunked: true, chunkSize: 4 * 1024 * 1024 });
}
