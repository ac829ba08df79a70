// HEIC photos the web engine cannot decode, converted by the shell: the
// photo (in memory) is written into the program's cache, the shell decodes
// it upright, scales it and writes a JPEG beside it, and the page reads the
// JPEG back. Both files are removed whatever happens.
import { invoke, isInsideShell, isRecord } from "../shell/core";
import { mkdir, readFile, remove, writeFile } from "../shell/fs";
import { appCacheDir, join } from "../shell/path";

export const CONVERT_HEIC_COMMAND = "convert_heic_to_jpeg";
const WORK_FOLDER = "heic_convert";

export interface ConvertedJpeg {
  jpeg: Blob;
  width: number;
  height: number;
}

function answerOf(answer: unknown): { path: string; width: number; height: number } | null {
  if (!isRecord(answer)) return null;
  const { path, width, height } = answer;
  if (typeof path !== "string" || typeof width !== "number" || typeof height !== "number") return null;
  return { path, width, height };
}

async function removeQuietly(path: string): Promise<void> {
  await remove(path).catch((error: unknown) => {
    console.warn("[Upload] a temporary file of the HEIC conversion stays:", path, error);
  });
}

/**
 * The photo as a JPEG whose longest side is at most `maxEdge` (Infinity: its
 * own size), or null when the page runs outside the shell. A failed
 * conversion rejects with the shell's text.
 */
export async function convertHeicInShell(file: Blob, maxEdge: number): Promise<ConvertedJpeg | null> {
  if (!isInsideShell()) return null;
  const folder = await join(await appCacheDir(), WORK_FOLDER);
  await mkdir(folder, { recursive: true });
  const input = await join(folder, `${crypto.randomUUID()}.heic`);
  try {
    // As bytes: a Blob body sent to the shell ends this engine's web process.
    await writeFile(input, new Uint8Array(await file.arrayBuffer()));
    const edge = Number.isFinite(maxEdge) ? Math.max(1, Math.round(maxEdge)) : 0;
    const answer = answerOf(await invoke(CONVERT_HEIC_COMMAND, { path: input, edge }));
    if (answer === null) throw new Error(`${CONVERT_HEIC_COMMAND} answered something unexpected`);
    try {
      const bytes = await readFile(answer.path);
      return { jpeg: new Blob([bytes], { type: "image/jpeg" }), width: answer.width, height: answer.height };
    } finally {
      await removeQuietly(answer.path);
    }
  } finally {
    await removeQuietly(input);
  }
}
