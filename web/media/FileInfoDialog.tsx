// A file's information, with the desktop actions on it: open with the
// default application, save under a chosen name, show in the file manager.
import type { Attachment } from "../server/records";

export interface FileInfoTarget {
  attachment: Attachment;
  senderName: string;
  createdAt: string;
}

export interface FileInfoDialogProps {
  target: FileInfoTarget;
  onClose: () => void;
}

/** Marks a file that the desktop could not open. */
export class NoAppError extends Error {
  override name = "NoAppError";
}

export function FileInfoDialog({ target, onClose }: FileInfoDialogProps) {
  void target;
  void onClose;
  return null;
}
