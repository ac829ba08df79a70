// What a new user sees under an all but empty chat list: in the personal
// space how to start (invite friends, a team, open chat), in a workspace
// the offer to invite teammates.
import { Buildings, CaretRight, ChatsCircle, PaperPlaneTilt, type Icon } from "@phosphor-icons/react";
import clsx from "clsx";
import { useTranslation } from "react-i18next";

import type { FirstStepsKind } from "./chatList";
import "./FirstSteps.css";
import type { InviteLinkState } from "./useInviteLink";

/** What the first-steps rows under an empty list do. */
export interface FirstStepsActions {
  inviteLink: InviteLinkState;
  /** "Create team": the workspace settings. */
  onCreateWorkspace: () => void;
  onBrowseOpenChat: () => void;
  /** The workspace's "Invite teammates": the add-contact dialog, as the header button opens it. */
  onInviteTeammates: () => void;
  /** The open-chat feature is reported unavailable: no "Browse Open Chat" row. */
  openChatUnavailable: boolean;
}

export interface FirstStepsProps {
  kind: FirstStepsKind;
  actions: FirstStepsActions;
}

const ROW_ICON_PX = 20;

export function FirstSteps({ kind, actions }: FirstStepsProps) {
  const { t } = useTranslation();
  if (kind === "workspace") {
    return (
      <div className="first-steps">
        <div className="first-steps-title">{t("sidebar.firstStepsTitle")}</div>
        <div className="first-steps-text">{t("sidebar.firstStepsTeamDescription")}</div>
        <button type="button" className="modal-btn primary first-steps-invite" onClick={actions.onInviteTeammates}>
          {t("sidebar.inviteTeammates")}
        </button>
      </div>
    );
  }
  const { inviteLink } = actions;
  const inviteHint = inviteLink.copied
    ? t("sidebar.inviteLinkCopied")
    : inviteLink.busy
      ? t("sidebar.generatingLink")
      : t("sidebar.firstStepsInviteFriendsHint");
  return (
    <div className="first-steps-start">
      <div className="first-steps-header">{t("sidebar.firstStepsStartHeader")}</div>
      <FirstStepsRow
        icon={PaperPlaneTilt}
        primary
        title={t("sidebar.firstStepsInviteFriends")}
        hint={inviteHint}
        disabled={inviteLink.busy}
        // Straight from the click: the clipboard write must start inside the gesture.
        onClick={inviteLink.copy}
      />
      <FirstStepsRow
        icon={Buildings}
        title={t("sidebar.createWorkspace")}
        hint={t("sidebar.firstStepsTeamHintShort")}
        onClick={actions.onCreateWorkspace}
      />
      {!actions.openChatUnavailable && (
        <FirstStepsRow
          icon={ChatsCircle}
          title={t("sidebar.firstStepsOpenChatBrowseRow")}
          hint={t("openChat.firstStepsOr")}
          onClick={actions.onBrowseOpenChat}
        />
      )}
    </div>
  );
}

interface FirstStepsRowProps {
  icon: Icon;
  primary?: boolean;
  title: string;
  hint: string;
  disabled?: boolean;
  onClick: () => void;
}

function FirstStepsRow({ icon: RowIcon, primary = false, title, hint, disabled = false, onClick }: FirstStepsRowProps) {
  return (
    <button type="button" className="first-steps-row" disabled={disabled} onClick={onClick}>
      <span className={clsx("first-steps-icon", primary && "primary")}>
        <RowIcon size={ROW_ICON_PX} />
      </span>
      <span className="first-steps-labels">
        <span className="first-steps-row-title">{title}</span>
        <span className="first-steps-hint">{hint}</span>
      </span>
      <CaretRight className="first-steps-caret" size={14} aria-hidden="true" />
    </button>
  );
}
