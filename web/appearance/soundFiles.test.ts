/**
 * The two built-in effect files: the format the page and the asset table
 * expect, an actual chime in them, and the bytes the generator makes.
 */
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const ROOT = fileURLToPath(new URL("../..", import.meta.url));

function wav(name: string): Buffer {
  return readFileSync(new URL(`../public/sounds/${name}`, import.meta.url));
}

describe.each([
  // About 0.38 s and 0.49 s: the sizes of the files the program has always shipped.
  { name: "message_sent.wav", bytes: 33_560 },
  { name: "message_received.wav", bytes: 42_820 },
])("$name", ({ name, bytes }) => {
  const file = wav(name);

  it("is 44,100 Hz mono 16-bit PCM of the right length", () => {
    expect(file.toString("ascii", 0, 4)).toBe("RIFF");
    expect(file.readUInt32LE(4)).toBe(file.length - 8);
    expect(file.toString("ascii", 8, 16)).toBe("WAVEfmt ");
    expect([file.readUInt16LE(20), file.readUInt16LE(22), file.readUInt32LE(24), file.readUInt16LE(34)]).toEqual([
      1, 1, 44_100, 16,
    ]);
    expect(file.toString("ascii", 36, 40)).toBe("data");
    expect(file.readUInt32LE(40)).toBe(file.length - 44);
    expect(file.length).toBe(bytes);
  });

  it("rings without clipping and ends in silence", () => {
    const samples = Array.from({ length: (file.length - 44) / 2 }, (_, i) => file.readInt16LE(44 + i * 2));
    const peak = Math.max(...samples.map(Math.abs));
    expect(peak).toBeGreaterThan(16_000);
    expect(peak).toBeLessThan(32_767);
    expect(Math.abs(samples[0])).toBeLessThan(100);
    expect(samples.at(-1)).toBe(0);
  });
});

it("matches what scripts/generate-sounds.js makes", () => {
  expect(() => execFileSync(process.execPath, ["scripts/generate-sounds.js", "--check"], { cwd: ROOT })).not.toThrow();
});
