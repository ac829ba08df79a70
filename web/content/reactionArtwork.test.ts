/**
 * The committed quick-reaction artwork: every animation and still the
 * reaction elements name, in the format the page's Lottie player (the light
 * build, which runs no expressions) and the asset table expect.
 */
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

function artwork(name: string): Buffer {
  return readFileSync(new URL(`../public/reactions/${name}`, import.meta.url));
}

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

/** Every key path in the data where "x" holds an expression (a string). */
function expressionPaths(value: Json, path = ""): string[] {
  if (Array.isArray(value)) return value.flatMap((item, n) => expressionPaths(item, `${path}[${n}]`));
  if (value === null || typeof value !== "object") return [];
  return Object.entries(value).flatMap(([key, inner]) =>
    key === "x" && typeof inner === "string" ? [`${path}.x`] : expressionPaths(inner, `${path}.${key}`),
  );
}

describe.each([
  { base: "reaction_2764_fe0f", canvas: 800 },
  { base: "reaction_1f44d", canvas: 1024 },
  { base: "reaction_1f60d", canvas: 1024 },
  { base: "reaction_1f979", canvas: 1024 },
  { base: "reaction_1f525", canvas: 1024 },
  { base: "reaction_1f44f", canvas: 1024 },
  { base: "reaction_1f602", canvas: 1024 },
  { base: "reaction_1faf6", canvas: 1024 },
])("$base", ({ base, canvas }) => {
  it("is a 60 fps Lottie 5.8.1 animation of 44 to 232 frames on its canvas", () => {
    const data = JSON.parse(artwork(`${base}.json`).toString("utf8")) as Record<string, Json>;
    expect({ v: data.v, fr: data.fr, w: data.w, h: data.h }).toEqual({ v: "5.8.1", fr: 60, w: canvas, h: canvas });
    const frames = Number(data.op) - Number(data.ip);
    expect(frames).toBeGreaterThanOrEqual(44);
    expect(frames).toBeLessThanOrEqual(232);
  });

  it("holds only shape layers and no expressions", () => {
    const data = JSON.parse(artwork(`${base}.json`).toString("utf8")) as Record<string, Json>;
    const layers = data.layers as { ty: number }[];
    expect(layers.length).toBeGreaterThan(0);
    expect(layers.map((layer) => layer.ty)).toEqual(layers.map(() => 4));
    expect(data.assets ?? []).toEqual([]);
    expect(expressionPaths(data)).toEqual([]);
  });

  it("has a 96 x 96 PNG still", () => {
    const png = artwork(`${base}.png`);
    expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    expect(png.toString("ascii", 12, 16)).toBe("IHDR");
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([96, 96]);
  });
});
