// Downloaded font files, kept in the page's IndexedDB under their digest so
// that a later start registers them again without the network. Every
// failure here only costs a download: reads count as misses, writes are
// logged and forgotten.

export const FONT_CACHE_DB = "halvoren-fonts";
const STORE = "files";

/** Where verified font files are kept between runs. */
export interface FontFileCache {
  read(sha256: string): Promise<ArrayBuffer | undefined>;
  write(sha256: string, bytes: ArrayBuffer): Promise<void>;
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("IndexedDB request failed"));
  });
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  const request = factory.open(FONT_CACHE_DB, 1);
  request.onupgradeneeded = () => {
    if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
  };
  return requestResult(request);
}

function toArrayBuffer(value: unknown): ArrayBuffer | undefined {
  if (value instanceof ArrayBuffer) return value;
  if (ArrayBuffer.isView(value)) {
    return new Uint8Array(value.buffer, value.byteOffset, value.byteLength).slice().buffer;
  }
  return undefined;
}

/** The cache in the page's IndexedDB; without IndexedDB every read misses. */
export function indexedDbFontCache(factory: IDBFactory | undefined = globalThis.indexedDB): FontFileCache {
  let database: Promise<IDBDatabase> | undefined;
  const open = (): Promise<IDBDatabase> => {
    if (factory === undefined) return Promise.reject(new Error("IndexedDB is not available"));
    database ??= openDatabase(factory).catch((error: unknown) => {
      database = undefined;
      throw error;
    });
    return database;
  };
  return {
    async read(sha256) {
      try {
        const db = await open();
        const value: unknown = await requestResult(db.transaction(STORE, "readonly").objectStore(STORE).get(sha256));
        return toArrayBuffer(value);
      } catch (error) {
        console.warn("[Font] font cache read failed:", error);
        return undefined;
      }
    },
    async write(sha256, bytes) {
      try {
        const db = await open();
        const transaction = db.transaction(STORE, "readwrite");
        transaction.objectStore(STORE).put(bytes, sha256);
        await new Promise<void>((resolve, reject) => {
          transaction.oncomplete = () => resolve();
          transaction.onerror = () => reject(transaction.error ?? new Error("IndexedDB write failed"));
          transaction.onabort = () => reject(transaction.error ?? new Error("IndexedDB write aborted"));
        });
      } catch (error) {
        console.warn("[Font] font cache write failed (the file is downloaded again next time):", error);
      }
    },
  };
}
