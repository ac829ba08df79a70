// @vitest-environment node
import { createHash, webcrypto } from "node:crypto";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { verifyFontFile } from "./fontVerify";

const BYTES = new TextEncoder().encode("not really a TrueType font").buffer;
const DIGEST = createHash("sha256").update(new Uint8Array(BYTES)).digest("hex");
const OTHER_DIGEST = createHash("sha256").update("something else").digest("hex");
const subtle = webcrypto.subtle as SubtleCrypto;
const failingSubtle = {
  digest: () => Promise.reject(new DOMException("operation failed", "OperationError")),
} as unknown as SubtleCrypto;

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("verifyFontFile", () => {
  it.each<[string, number, string, SubtleCrypto | null, boolean]>([
    ["the right size and digest", BYTES.byteLength, DIGEST, subtle, true],
    ["the right size but a wrong digest", BYTES.byteLength, OTHER_DIGEST, subtle, false],
    ["a wrong size", BYTES.byteLength + 1, DIGEST, subtle, false],
    ["an unknown size (0) and the right digest", 0, DIGEST, subtle, true],
    ["an unknown size (0) and a wrong digest", 0, OTHER_DIGEST, subtle, false],
    ["the right size with no digest service", BYTES.byteLength, DIGEST, null, false],
    ["the right size when the digest cannot be computed", BYTES.byteLength, DIGEST, failingSubtle, false],
  ])("%s: %s", async (_case, size, sha256, service, accepted) => {
    expect(await verifyFontFile(BYTES, size, sha256, service)).toBe(accepted);
  });
});
