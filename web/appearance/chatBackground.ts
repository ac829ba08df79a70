// The conversation background the user chose: nothing, a pattern picked per
// conversation, a chosen pattern, or their own photo. Every image reaches
// CSS through one quoted, escaped url(); an own photo is shown only from an
// http(s) address, signed only when it is on the storage server.
import type { ChatBackground, UserSettings } from "../server/records";
import { StorageClient } from "../server/storage";
import { currentThemeManifest, findBackground } from "./themeManifest";

export interface ChatBackgroundCss {
  backgroundImage: string;
  backgroundSize: "cover";
  backgroundPosition: "center";
  backgroundRepeat: "no-repeat";
}

/** A CSS url() of a quoted string: quotes, backslashes and line breaks cannot end it early. */
export function cssUrl(url: string): string {
  let escaped = "";
  for (const c of url) {
    const code = c.charCodeAt(0);
    // Control characters (line breaks among them) as hexadecimal escapes.
    if (code < 0x20 || code === 0x7f) escaped += `\\${code.toString(16)} `;
    else escaped += c === "\\" || c === '"' ? `\\${c}` : c;
  }
  return `url("${escaped}")`;
}

export function imageStyle(url: string): ChatBackgroundCss {
  return {
    backgroundImage: cssUrl(url),
    backgroundSize: "cover",
    backgroundPosition: "center",
    backgroundRepeat: "no-repeat",
  };
}

/**
 * Where an own photo is shown from. A full http(s) URL is signed as it is
 * (the storage client signs only its own server's URLs); any other scheme
 * gives nothing; a storage path becomes a storage URL first.
 */
export function ownPhotoUrl(value: string, storage: StorageClient = StorageClient.client()): string | null {
  if (value === "") return null;
  const parsed = URL.canParse(value) ? new URL(value) : null;
  if (parsed !== null) {
    return parsed.protocol === "http:" || parsed.protocol === "https:" ? storage.signUrl(value) : null;
  }
  try {
    return storage.signUrl(storage.getUrl(value));
  } catch {
    return null;
  }
}

/**
 * The per-conversation hash: h = u + ((h << 5) - h) over the id's
 * characters, where only the shift is wrapped to 32 bits and h itself is
 * kept exact. Devices must agree on it, so it is kept exactly as it is.
 */
export function autoBackgroundHash(channelId: string): number {
  let h = 0;
  for (const character of channelId) {
    const u = character.charCodeAt(0);
    h = u + ((h << 5) - h);
  }
  return h;
}

/** The background key "auto" picks for a conversation. */
export function autoBackgroundKey(channelId: string): string | undefined {
  const manifest = currentThemeManifest();
  const pool = manifest.autoPool.length > 0 ? manifest.autoPool : manifest.backgrounds.map((entry) => entry.key);
  if (pool.length === 0) return undefined;
  return pool[Math.abs(autoBackgroundHash(channelId)) % pool.length];
}

function backgroundUrl(background: ChatBackground, channelId: string, storage: StorageClient): string | null {
  switch (background.type) {
    case "preset":
      return background.preset === undefined ? null : (findBackground(background.preset)?.url ?? null);
    case "image":
      return background.image_url === undefined ? null : ownPhotoUrl(background.image_url, storage);
    case "auto":
      return findBackground(autoBackgroundKey(channelId))?.url ?? null;
    default:
      return null;
  }
}

/** The message area's background style, or null for the theme's own (`--bg-chat`). */
export function chatBackgroundStyle(
  settings: Pick<UserSettings, "chat_background"> | null | undefined,
  channelId: string,
  storage: StorageClient = StorageClient.client(),
): ChatBackgroundCss | null {
  const background = settings?.chat_background;
  if (background === undefined) return null;
  const url = backgroundUrl(background, channelId, storage);
  return url === null ? null : imageStyle(url);
}
