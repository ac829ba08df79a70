// Dragging local files out of the window into other applications. Loaded
// on first use only.
import { invoke, isRecord, unexpectedAnswer } from "./core";

export interface DragOptions {
  /** The files to drag, as absolute paths. */
  item: string[];
  /** The picture under the pointer: a PNG data URL or an absolute path. */
  icon?: string;
  mode?: "copy" | "move";
}

export type DragResult = "dropped" | "cancelled";

/**
 * Starts a native drag of the files; resolves with its result once the drag
 * has ended (the files were dropped somewhere, or the drag was given up).
 * Only one drag runs at a time.
 */
export async function startDrag({ item, icon, mode = "copy" }: DragOptions): Promise<DragResult> {
  const cmd = "plugin:drag|start_drag";
  const answer = await invoke(cmd, { item, image: icon, options: { mode } });
  if (isRecord(answer) && (answer.result === "dropped" || answer.result === "cancelled")) return answer.result;
  return unexpectedAnswer(cmd, answer, '{result: "dropped" | "cancelled"}');
}
