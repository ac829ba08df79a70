// Editing one field of the own profile at a time: the edit text, the
// username's live check, saving the one field and the error shown when the
// server refuses it (the editing then stays open for another try).
import { useEffect, useState } from "react";

import type { User } from "../../server/records";
import type { RpcCall } from "../../server/rpcCatalogue";
import { fieldValue, saveFailureKey, updatedUser, updateFieldParams, type EditableField } from "./profileFields";
import { createUsernameCheck, normalizeUsername, usernameSaveBlock, type UsernameStatus } from "./usernameRule";

export interface FieldEditor {
  field: EditableField | null;
  text: string;
  saving: boolean;
  /** Message key of the error shown under the input, or null. */
  errorKey: string | null;
  usernameStatus: UsernameStatus;
  start: (field: EditableField) => void;
  change: (text: string) => void;
  save: () => void;
  /** Ignored while saving. */
  cancel: () => void;
}

export function useFieldEditor(user: User, rpc: RpcCall, onUserUpdate: (user: User) => void): FieldEditor {
  const [field, setField] = useState<EditableField | null>(null);
  const [text, setText] = useState("");
  const [saving, setSaving] = useState(false);
  const [errorKey, setErrorKey] = useState<string | null>(null);
  const [usernameStatus, setUsernameStatus] = useState<UsernameStatus>("idle");
  const [check] = useState(() => createUsernameCheck({ rpc, update: setUsernameStatus }));
  useEffect(() => check.cancel, [check]);

  const end = () => {
    check.cancel();
    setField(null);
    setErrorKey(null);
    setUsernameStatus("idle");
  };

  const start = (next: EditableField) => {
    if (field !== null) return;
    check.cancel();
    setField(next);
    setText(fieldValue(user, next));
    setErrorKey(null);
    setUsernameStatus("idle");
  };

  const change = (raw: string) => {
    // An error said about the earlier text is not about this one.
    setErrorKey(null);
    if (field !== "username") {
      setText(raw);
      return;
    }
    const username = normalizeUsername(raw);
    setText(username);
    check.change(username, user.username);
  };

  const save = () => {
    if (field === null || saving) return;
    const value = text.trim();
    if (field === "username") {
      const block = usernameSaveBlock(value, usernameStatus);
      if (block === "end") return end();
      if (block !== null) return setErrorKey(block);
    }
    setSaving(true);
    setErrorKey(null);
    rpc("updateMe", updateFieldParams(field, value))
      .then((answer) => {
        const next = updatedUser(answer);
        if (next !== null) onUserUpdate(next);
        end();
      })
      .catch((error: unknown) => {
        console.warn("[Profile] updateMe failed:", error);
        setErrorKey(saveFailureKey(error));
      })
      .finally(() => setSaving(false));
  };

  const cancel = () => {
    if (!saving) end();
  };

  return { field, text, saving, errorKey, usernameStatus, start, change, save, cancel };
}
