// The hint shown where joining or adding people failed because the room is full.
import { useTranslation } from "react-i18next";

import type { ChannelFullInfo } from "./channelFull";
import "./ChannelFullNotice.css";

export interface ChannelFullNoticeProps {
  info: ChannelFullInfo;
  /** Offered only for a room's own cap: a team holds bigger rooms. */
  onCreateWorkspace?: () => void;
}

export function ChannelFullNotice({ info, onCreateWorkspace }: ChannelFullNoticeProps) {
  const { t } = useTranslation();
  const offerWorkspace = !info.workspace && onCreateWorkspace !== undefined;
  return (
    <div className="modal-hint modal-hint-error" role="alert">
      <strong>{t("channelFull.title")}</strong>{" "}
      {info.workspace ? t("channelFull.workspace", { cap: info.cap }) : t("channelFull.personal", { cap: info.cap })}
      {offerWorkspace && (
        <>
          {" "}
          <button type="button" className="channel-full-create" onClick={onCreateWorkspace}>
            {t("workspace.create")}
          </button>
        </>
      )}
    </div>
  );
}
