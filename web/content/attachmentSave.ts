// Saving a file row's attachment where the user chooses: the desktop's save
// dialog, the stored bytes by the page's own fetch, a write through the
// shell, and the saved file shown in the file manager. Failures are logged
// only; the row just returns to its normal look.
import { proposedSaveName } from "../media";
import type { Attachment } from "../server/records";
import { save as saveDialog } from "../shell/dialog";
import { writeFile } from "../shell/fs";
import { mediaUrlWithAuth } from "./mediaUrl";

export interface AttachmentSaveDeps {
  chooseSavePath(defaultName: string, title: string): Promise<string | null>;
  fetch(url: string): Promise<Response>;
  write(path: string, bytes: Uint8Array<ArrayBuffer>): Promise<void>;
  reveal(path: string): Promise<void>;
}

export const shellSaveDeps: AttachmentSaveDeps = {
  chooseSavePath: (defaultName, title) => saveDialog({ defaultPath: defaultName, title }),
  fetch: (url) => fetch(url),
  write: (path, bytes) => writeFile(path, bytes),
  reveal: async (path) => {
    // The opener is loaded on its first use only.
    const opener = await import("../shell/opener");
    await opener.revealItemInDir(path);
  },
};

/** Runs one save to its end; never throws. */
export async function saveAttachment(
  attachment: Attachment,
  title: string,
  deps: AttachmentSaveDeps = shellSaveDeps,
): Promise<void> {
  try {
    const path = await deps.chooseSavePath(proposedSaveName(attachment.filename), title);
    if (path === null) return;
    const response = await deps.fetch(mediaUrlWithAuth(attachment.original_url));
    if (!response.ok) {
      console.error("[Attachment] Fetch failed:", response.status, response.statusText);
      return;
    }
    await deps.write(path, new Uint8Array(await response.arrayBuffer()));
    try {
      await deps.reveal(path);
    } catch (error) {
      console.warn("[Attachment] revealItemInDir failed:", error);
    }
  } catch (error) {
    console.error("[Attachment] Download failed:", error);
  }
}
