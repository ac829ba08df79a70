// The check a downloaded font file passes before it is cached or handed to
// the engine. It fails closed: a file whose digest cannot be worked out
// (no digest service, or the service failing) is refused, because the size
// alone says nothing about what the bytes are.

/** The digest service in use; absent where the engine offers none (an insecure page, an old engine). */
export function digestService(): SubtleCrypto | null {
  return typeof crypto === "undefined" ? null : (crypto.subtle ?? null);
}

function hex(digest: ArrayBuffer): string {
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** True when `bytes` has the expected size (when it is known, above 0) and SHA-256 digest. */
export async function verifyFontFile(
  bytes: ArrayBuffer,
  size: number,
  sha256: string,
  subtle: SubtleCrypto | null = digestService(),
): Promise<boolean> {
  if (size > 0 && bytes.byteLength !== size) {
    console.warn(`[Font] size mismatch: expected ${size} bytes, got ${bytes.byteLength}`);
    return false;
  }
  if (subtle === null) {
    console.warn("[Font] no digest service: the file cannot be checked and is refused");
    return false;
  }
  let actual: string;
  try {
    actual = hex(await subtle.digest("SHA-256", bytes));
  } catch (error) {
    console.warn("[Font] the digest could not be computed: the file is refused:", error);
    return false;
  }
  if (actual !== sha256) {
    console.warn(`[Font] digest mismatch: expected ${sha256}, got ${actual}`);
    return false;
  }
  return true;
}
