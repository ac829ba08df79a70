// One detail row of the own profile: its value (or "-"), and for an
// editable field the input with save and cancel while it is being edited.
import type { RefObject } from "react";
import { useTranslation } from "react-i18next";

import { onEnterKey } from "../../widgets/DialogFrame";
import type { EditableField } from "./profileFields";
import type { FieldEditor } from "./useFieldEditor";
import type { UsernameStatus } from "./usernameRule";

const USERNAME_HINTS: Readonly<Record<UsernameStatus, { key: string; tone: "" | "hint-ok" | "hint-error" }>> = {
  idle: { key: "profile.usernameRule", tone: "" },
  checking: { key: "profile.usernameChecking", tone: "" },
  available: { key: "profile.usernameAvailable", tone: "hint-ok" },
  taken: { key: "profile.usernameTaken", tone: "hint-error" },
  tooShort: { key: "profile.usernameTooShort", tone: "hint-error" },
};

export interface ProfileFieldRowProps {
  /** null for a row that cannot be edited. */
  field: EditableField | null;
  label: string;
  value: string;
  editor: FieldEditor;
  editBlock: RefObject<HTMLDivElement | null>;
}

export function ProfileFieldRow({ field, label, value, editor, editBlock }: ProfileFieldRowProps) {
  const { t } = useTranslation();
  const editing = field !== null && editor.field === field;
  if (!editing) {
    const editable = field !== null;
    return (
      <div
        className={editable ? "profile-detail-item editable" : "profile-detail-item"}
        data-field={field ?? "email"}
        onClick={editable && editor.field === null ? () => editor.start(field) : undefined}
      >
        <div className="profile-detail-label">{label}</div>
        <div className="profile-detail-value">
          {value !== "" ? value : "-"}
          {editable && <span className="profile-edit-icon">✎</span>}
        </div>
      </div>
    );
  }
  const hint = field === "username" ? USERNAME_HINTS[editor.usernameStatus] : null;
  return (
    <div className="profile-detail-item editing" data-field={field} ref={editBlock}>
      <div className="profile-detail-label">{label}</div>
      <div className="profile-edit-col">
        <div className="profile-edit-row">
          <input
            className="profile-edit-input"
            autoFocus
            value={editor.text}
            onChange={(event) => editor.change(event.target.value)}
            onKeyDown={onEnterKey(editor.save)}
          />
          <button type="button" className="profile-edit-btn save" onClick={editor.save}>
            {editor.saving ? "..." : t("common.save")}
          </button>
          <button type="button" className="profile-edit-btn cancel" onClick={editor.cancel}>
            {t("common.cancel")}
          </button>
        </div>
        {editor.errorKey !== null && <div className="profile-edit-hint hint-error">{t(editor.errorKey)}</div>}
        {hint !== null && editor.errorKey === null && (
          <div className={`profile-edit-hint ${hint.tone}`.trim()}>{t(hint.key)}</div>
        )}
      </div>
    </div>
  );
}
