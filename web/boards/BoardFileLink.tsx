// An attachment that is not a photo or a video: a button that saves it.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { saveBoardFile } from "./saveBoardFile";
import type { ArticleAttachment } from "./types";

export interface BoardFileLinkProps {
  attachment: ArticleAttachment;
}

export function BoardFileLink({ attachment }: BoardFileLinkProps) {
  const { t } = useTranslation();
  const [saving, setSaving] = useState(false);
  // The flag in state is seen one render late: a quick second click must
  // not start a second save.
  const busy = useRef(false);
  const name = attachment.filename || t("common.file");

  const save = () => {
    if (busy.current) return;
    busy.current = true;
    setSaving(true);
    void saveBoardFile(attachment, t("common.saveFile")).finally(() => {
      busy.current = false;
      setSaving(false);
    });
  };

  return (
    <button type="button" className="board-file-link" title={t("common.clickToSave")} disabled={saving} onClick={save}>
      {saving ? `⏳ ${name} (${t("common.saving")})` : `📄 ${name}`}
    </button>
  );
}
