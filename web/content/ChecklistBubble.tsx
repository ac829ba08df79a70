// A checklist in the conversation: progress, ticking, completing and reopening.
import { ListChecks } from "@phosphor-icons/react";
import { useTranslation } from "react-i18next";

import type { ChannelMember, Message } from "../server/records";
import { checklistOf, checklistProgress, isChecklistCreator, mayEditChecklist } from "./checklistRules";
import "./checklist.css";

export interface ChecklistBubbleProps {
  msg: Message;
  currentUserId: string;
  members: readonly ChannelMember[];
  onToggle: (itemId: string, checked: boolean) => void;
  onEdit?: () => void;
  onSetCompleted?: (completed: boolean) => void;
}

/** The name of whoever ticked an item, when they are still a member with a name. */
function tickerName(members: readonly ChannelMember[], userId: string): string {
  const member = members.find((entry) => entry.user_id === userId);
  if (member === undefined) return "";
  return member.nickname || member.user?.nickname || "";
}

export function ChecklistBubble({
  msg,
  currentUserId,
  members,
  onToggle,
  onEdit,
  onSetCompleted,
}: ChecklistBubbleProps) {
  const { t } = useTranslation();
  const checklist = checklistOf(msg);
  const { done, total, allDone } = checklistProgress(checklist);
  const completed = checklist.completed;
  const creator = isChecklistCreator(checklist, currentUserId);
  const fill = total === 0 ? 0 : (done / total) * 100;

  return (
    <div className="checklist-bubble">
      <div className="checklist-header">
        <ListChecks className="checklist-icon" size={18} weight="bold" aria-hidden="true" />
        <span className="checklist-title">{checklist.title}</span>
      </div>
      <div className="checklist-meta">
        {completed && <span className="checklist-completed-badge">{t("checklist.completed")}</span>}
        <span className="checklist-meta-spacer" />
        {onEdit !== undefined && mayEditChecklist(checklist, currentUserId) && (
          <button type="button" className="checklist-edit" onClick={onEdit}>
            {"✎ "}
            {t("common.edit")}
          </button>
        )}
        <span className={allDone ? "checklist-progress done" : "checklist-progress"}>
          {t("checklist.progress", { done, total })}
        </span>
      </div>
      <div className="checklist-bar">
        <div className="checklist-bar-fill" style={{ width: `${fill}%` }} />
      </div>
      <div className="checklist-items">
        {checklist.items.map((item) => {
          const check = Object.hasOwn(checklist.checks, item.id) ? checklist.checks[item.id] : undefined;
          const ticked = check !== undefined;
          const who = check === undefined ? "" : tickerName(members, check.user_id);
          return (
            <div
              key={item.id}
              className={completed ? "checklist-row disabled" : "checklist-row"}
              title={completed ? t("checklist.completedNotice") : undefined}
              onClick={completed ? undefined : () => onToggle(item.id, !ticked)}
            >
              <input
                type="checkbox"
                className="checklist-box"
                checked={ticked}
                disabled={completed}
                readOnly
                tabIndex={-1}
              />
              <span className={ticked ? "checklist-text checked" : "checklist-text"}>{item.text}</span>
              {who !== "" && <span className="checklist-who">{who}</span>}
            </div>
          );
        })}
      </div>
      {creator && onSetCompleted !== undefined && completed && (
        <button type="button" className="checklist-complete-btn secondary" onClick={() => onSetCompleted(false)}>
          {t("checklist.reopen")}
        </button>
      )}
      {creator && onSetCompleted !== undefined && !completed && allDone && (
        <button type="button" className="checklist-complete-btn" onClick={() => onSetCompleted(true)}>
          {"✓ "}
          {t("checklist.complete")}
        </button>
      )}
    </div>
  );
}
