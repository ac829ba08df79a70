// The save of a dialog page: one save at a time, the refusal text (or the
// general retry text when the call threw) shown in its error line, and the
// page left only when the save went through.
import { useState } from "react";

import { openChatReasonText } from "../reasons";

export interface DialogSave {
  error: string;
  setError: (text: string) => void;
  canSave: boolean;
  save: () => void;
}

/** `run` answers null on success or the refusal text; `ready` says whether the inputs allow a save. */
export function useDialogSave(
  ready: boolean,
  run: () => Promise<string | null>,
  onDone: () => void,
  what: string,
): DialogSave {
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const canSave = ready && !saving;

  const saveNow = async () => {
    setSaving(true);
    setError("");
    let refused: string | null;
    try {
      refused = await run();
    } catch (failure) {
      console.warn(`[OpenChat] saving ${what} failed:`, failure);
      refused = openChatReasonText(null);
    }
    setSaving(false);
    if (refused === null) onDone();
    else setError(refused);
  };

  return { error, setError, canSave, save: () => canSave && void saveNow() };
}
