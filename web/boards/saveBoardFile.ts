// Saving an attachment where the user chooses: the desktop's save dialog,
// the stored bytes fetched by the page, written by the shell. Failures are
// logged only; the button returns to its normal look.
import { save as saveDialog } from "../shell/dialog";
import { writeFile } from "../shell/fs";
import { signedStorageUrl } from "./boardDisplay";
import { boardSaveName } from "./boardSaveName";
import type { ArticleAttachment } from "./types";

export interface BoardFileSaveDeps {
  chooseSavePath(defaultName: string, title: string): Promise<string | null>;
  fetch(url: string): Promise<Response>;
  write(path: string, bytes: Uint8Array<ArrayBuffer>): Promise<void>;
}

export const shellBoardFileSaveDeps: BoardFileSaveDeps = {
  chooseSavePath: (defaultName, title) => saveDialog({ defaultPath: defaultName, title }),
  fetch: (url) => fetch(url),
  write: (path, bytes) => writeFile(path, bytes),
};

/** Never throws. */
export async function saveBoardFile(
  attachment: ArticleAttachment,
  title: string,
  deps: BoardFileSaveDeps = shellBoardFileSaveDeps,
): Promise<void> {
  try {
    const path = await deps.chooseSavePath(boardSaveName(attachment.filename), title);
    if (path === null) return;
    const response = await deps.fetch(signedStorageUrl(attachment.original_url));
    if (!response.ok) {
      console.error("[Board] Fetch failed:", response.status, response.statusText);
      return;
    }
    await deps.write(path, new Uint8Array(await response.arrayBuffer()));
  } catch (error) {
    console.error("[Board] Download failed:", error);
  }
}
