// Files for a board attachment: picked in the desktop's file dialog or
// dropped onto the window, read into file objects.

/** Nothing chosen, or a failure (logged): no files. */
export function pickBoardFiles(): Promise<File[]> {
  return Promise.resolve([]);
}

export function readDroppedFiles(paths: readonly string[], logText: string): Promise<File[]> {
  void paths;
  void logText;
  return Promise.resolve([]);
}
