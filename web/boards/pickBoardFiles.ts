// Files for a board attachment: picked in the desktop's file dialog or
// dropped onto the window, read into file objects.
import { fileInfoFromPath } from "../media";
import { open as openFileDialog } from "../shell/dialog";
import { readFile } from "../shell/fs";

async function readAsFiles(paths: readonly string[]): Promise<File[]> {
  const files: File[] = [];
  // One after another: reading a handful of large files at once would hold them all in memory together.
  for (const path of paths) {
    const { name, type } = fileInfoFromPath(path);
    files.push(new File([await readFile(path)], name, { type }));
  }
  return files;
}

/** Nothing chosen, or a failure (logged): no files. */
export async function pickBoardFiles(): Promise<File[]> {
  try {
    const paths = await openFileDialog({ multiple: true });
    if (paths === null || paths.length === 0) return [];
    return await readAsFiles(paths);
  } catch (error) {
    console.error("파일 선택 실패:", error);
    return [];
  }
}

/** The dropped paths read as files; a failure is logged under `logText` and gives no files. */
export async function readDroppedFiles(paths: readonly string[], logText: string): Promise<File[]> {
  try {
    return await readAsFiles(paths);
  } catch (error) {
    console.error(logText, error);
    return [];
  }
}
