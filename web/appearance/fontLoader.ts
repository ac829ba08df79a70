// Bringing a downloadable font into the page: each file from the cache or,
// failing that, from the storage server (checked before it is kept), then
// registered with the engine as a face of the font's family. Faces last for
// the page's life; the files last across runs.
import type { FontFileCache } from "./fontCache";
import type { FontEntry, FontFile } from "./fontManifest";

export interface FaceDescriptors {
  weight: string;
  style: "normal";
  display: "swap";
}

export interface FontLoaderServices {
  fetchFile(url: string): Promise<Response>;
  cache: FontFileCache;
  verify(bytes: ArrayBuffer, size: number, sha256: string): Promise<boolean>;
  /** Creates a face from the bytes, waits until the engine has loaded it and adds it to the document's fonts. */
  addFace(family: string, bytes: ArrayBuffer, descriptors: FaceDescriptors): Promise<void>;
  /** Told after a font became ready. */
  changed(): void;
}

export interface FontLoader {
  isFontReady: (font: FontEntry) => boolean;
  /** True when the font is ready afterwards; two calls for one key share one load. */
  loadFont: (font: FontEntry) => Promise<boolean>;
}

function faceKey(font: FontEntry, file: FontFile): string {
  return `${font.cssFamily}:${file.sha256}`;
}

function weightOf(file: FontFile): string {
  return file.weightRange === undefined ? String(file.weight) : `${file.weightRange[0]} ${file.weightRange[1]}`;
}

export function createFontLoader(services: FontLoaderServices): FontLoader {
  const registered = new Set<string>();
  const loading = new Map<string, Promise<boolean>>();

  const isFontReady = (font: FontEntry): boolean =>
    font.bundled || (font.files.length > 0 && font.files.every((file) => registered.has(faceKey(font, file))));

  async function fileBytes(file: FontFile): Promise<ArrayBuffer> {
    const cached = await services.cache.read(file.sha256);
    if (cached !== undefined) return cached;
    const response = await services.fetchFile(file.url);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const bytes = await response.arrayBuffer();
    if (!(await services.verify(bytes, file.bytes, file.sha256))) {
      throw new Error(`integrity check failed for ${file.url}`);
    }
    await services.cache.write(file.sha256, bytes);
    return bytes;
  }

  async function load(font: FontEntry): Promise<boolean> {
    try {
      for (const file of font.files) {
        const key = faceKey(font, file);
        if (registered.has(key)) continue;
        const bytes = await fileBytes(file);
        await services.addFace(font.cssFamily, bytes, { weight: weightOf(file), style: "normal", display: "swap" });
        registered.add(key);
      }
      services.changed();
      return true;
    } catch (error) {
      console.warn(`[Font] font "${font.key}" could not be loaded; the default font stays:`, error);
      return false;
    }
  }

  function loadFont(font: FontEntry): Promise<boolean> {
    if (isFontReady(font)) return Promise.resolve(true);
    if (font.files.length === 0) return Promise.resolve(false);
    const running = loading.get(font.key);
    if (running !== undefined) return running;
    const started = load(font).finally(() => loading.delete(font.key));
    loading.set(font.key, started);
    return started;
  }

  return { isFontReady, loadFont };
}

/** Registers a face with the page's engine. */
export async function addDocumentFace(family: string, bytes: ArrayBuffer, descriptors: FaceDescriptors): Promise<void> {
  const face = new FontFace(family, bytes, descriptors);
  await face.load();
  document.fonts.add(face);
}
