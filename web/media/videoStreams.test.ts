import { describe, expect, it } from "vitest";

import { fileSourceOptions, readRange, writeChunk, type SeekableFile } from "./videoStreams";

/** A file in memory that reads and writes at most `step` bytes a call, each call after a pause. */
class MemoryFile implements SeekableFile {
  position = 0;
  constructor(
    public bytes: Uint8Array,
    private readonly step: number,
  ) {}

  private pause(): Promise<void> {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }

  async seek(offset: number): Promise<number> {
    await this.pause();
    this.position = offset;
    return offset;
  }

  async read(length: number): Promise<Uint8Array> {
    await this.pause();
    const part = this.bytes.slice(this.position, this.position + Math.min(length, this.step));
    this.position += part.length;
    return part;
  }

  async write(data: Uint8Array<ArrayBuffer>): Promise<number> {
    await this.pause();
    const count = Math.min(data.length, this.step);
    const end = this.position + count;
    if (end > this.bytes.length) {
      const grown = new Uint8Array(end);
      grown.set(this.bytes);
      this.bytes = grown;
    }
    this.bytes.set(data.subarray(0, count), this.position);
    this.position = end;
    return count;
  }
}

const bytes = Uint8Array.from({ length: 20 }, (_, i) => i);

describe("readRange", () => {
  it.each([
    ["a range read in short parts", 2, 13, Array.from({ length: 11 }, (_, i) => i + 2)],
    ["a range past the end gives what is there", 15, 30, [15, 16, 17, 18, 19]],
    ["a range from the start", 0, 3, [0, 1, 2]],
  ])("%s", async (_, start, end, expected) => {
    expect(Array.from(await readRange(new MemoryFile(bytes, 3), start, end))).toEqual(expected);
  });

  it("reads that overlap in time still get their own bytes (the handle has one position)", async () => {
    const source = fileSourceOptions(new MemoryFile(bytes, 2), bytes.length);
    const [first, second] = await Promise.all([source.read(0, 6), source.read(10, 16)]);
    expect(Array.from(first as Uint8Array)).toEqual([0, 1, 2, 3, 4, 5]);
    expect(Array.from(second as Uint8Array)).toEqual([10, 11, 12, 13, 14, 15]);
    expect(source.getSize()).toBe(20);
  });

  it("a failed read does not stop the next one", async () => {
    const file = new MemoryFile(bytes, 4);
    let fail = true;
    const read = file.read.bind(file);
    file.read = (length) => {
      if (fail) {
        fail = false;
        return Promise.reject(new Error("EIO"));
      }
      return read(length);
    };
    const source = fileSourceOptions(file, bytes.length);
    await expect(source.read(0, 4)).rejects.toThrow("EIO");
    expect(Array.from((await source.read(4, 8)) as Uint8Array)).toEqual([4, 5, 6, 7]);
  });
});

describe("writeChunk", () => {
  it("writes every byte at the chunk's own position, even in short writes and out of order", async () => {
    const file = new MemoryFile(new Uint8Array(0), 3);
    await writeChunk(file, { type: "write", data: Uint8Array.from([5, 6, 7, 8, 9]), position: 5 });
    await writeChunk(file, { type: "write", data: Uint8Array.from([0, 1, 2, 3, 4]), position: 0 });
    expect(Array.from(file.bytes)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  it("a file that takes no bytes is an error, not a loop", async () => {
    const stuck: SeekableFile = {
      seek: () => Promise.resolve(0),
      read: () => Promise.resolve(new Uint8Array(0)),
      write: () => Promise.resolve(0),
    };
    await expect(writeChunk(stuck, { type: "write", data: new Uint8Array(4), position: 0 })).rejects.toThrow(
      /4 bytes left/,
    );
  });
});
