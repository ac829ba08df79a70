// A poll in the conversation: choices, results, the deadline and closing.
// The bubble changes only through the message updates that follow a call;
// a refused vote or close is logged and changes nothing.
import { ChartBar } from "@phosphor-icons/react";
import clsx from "clsx";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import { dateLocale } from "../appearance/language";
import { normalizePollMetadata, type PollMetadata } from "../server/messageMetadata";
import type { Message } from "../server/records";
import { ask } from "../shell/dialog";
import "./poll.css";
import { isPollExpired, myPollChoice, pollClockPeriod, pollDeadlineMs, pollDeadlineText, tallyPoll } from "./pollRules";

export interface PollBubbleProps {
  msg: Message;
  currentUserId: string;
  onEdit?: () => void;
}

export function PollBubble({ msg, currentUserId, onEdit }: PollBubbleProps) {
  if (msg.metadata === null) return null;
  return <PollView msg={msg} currentUserId={currentUserId} onEdit={onEdit} />;
}

/** The bubble's clock: now, refreshed every minute while over an hour remains, every second after. */
function usePollClock(deadline: number | null, closed: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  const running = deadline !== null && !closed && now < deadline;
  const period = running ? pollClockPeriod(deadline - now) : null;
  useEffect(() => {
    if (period === null) return;
    const timer = setInterval(() => setNow(Date.now()), period);
    return () => clearInterval(timer);
  }, [period]);
  // A deadline moved later in an update reopens the poll: the clock resumes from the present.
  useEffect(() => {
    if (deadline === null) return;
    const timer = setTimeout(() => setNow(Date.now()), 0);
    return () => clearTimeout(timer);
  }, [deadline]);
  return now;
}

function PollView({ msg, currentUserId, onEdit }: PollBubbleProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const poll: PollMetadata = useMemo(() => normalizePollMetadata(msg.metadata), [msg.metadata]);
  const deadline = pollDeadlineMs(poll);
  const now = usePollClock(deadline, poll.closed);
  const expired = isPollExpired(poll, deadline, now);

  const [selection, setSelection] = useState<number[]>([]);
  const [revoting, setRevoting] = useState(false);
  // A poll whose choices changed, or that has closed, starts over.
  const shape = JSON.stringify([poll.multiple, poll.options]);
  const [seenShape, setSeenShape] = useState(shape);
  if (shape !== seenShape) {
    setSeenShape(shape);
    setSelection([]);
    setRevoting(false);
  }
  if (expired && revoting) setRevoting(false);

  const tally = tallyPoll(poll);
  const mine = myPollChoice(poll, currentUserId);
  const voted = mine.length > 0;
  const isSender = msg.sender_id === currentUserId;
  const showResults = expired || (voted && !revoting);
  const question = poll.question !== "" ? poll.question : msg.content;

  const pick = (index: number) => {
    if (!poll.multiple) setSelection([index]);
    else
      setSelection((current) => (current.includes(index) ? current.filter((i) => i !== index) : [...current, index]));
  };

  const submit = () => {
    realtime.rpc("votePoll", { message_id: msg.id, option_indices: selection }).then(
      () => {
        setRevoting(false);
        setSelection([]);
      },
      (error: unknown) => console.error("투표 실패:", error),
    );
  };

  const close = () => {
    ask(t("chatArea.closePollConfirm"), {
      title: t("common.confirm"),
      kind: "warning",
      okLabel: t("chatArea.closePoll"),
      cancelLabel: t("common.cancel"),
    })
      .then((yes) => (yes ? realtime.rpc("closePoll", { message_id: msg.id }) : undefined))
      .catch((error: unknown) => console.error("투표 마감 실패:", error));
  };

  const deadlineText = deadline === null || expired ? "" : pollDeadlineText(deadline, now, t, dateLocale());
  const showMeta = poll.multiple || expired || deadline !== null;

  return (
    <div className="poll-bubble">
      <div className="poll-header">
        <ChartBar className="poll-icon" size={18} weight="bold" aria-hidden="true" />
        <span className="poll-question">{question}</span>
        {isSender && !expired && onEdit !== undefined && (
          <button type="button" className="poll-edit-btn" onClick={onEdit}>
            {"✎ "}
            {t("common.edit")}
          </button>
        )}
      </div>
      {showMeta && (
        <div className="poll-meta">
          {poll.multiple && t("chatArea.multipleChoice")}
          {poll.multiple && (expired || deadlineText !== "") && " · "}
          {expired ? (
            <span className="poll-closed-badge">{t("chatArea.pollClosedBadge")}</span>
          ) : (
            deadlineText !== "" && <span className="poll-deadline">{deadlineText}</span>
          )}
        </div>
      )}
      <div className="poll-options">
        {poll.options.map((option, index) =>
          showResults ? (
            <div key={index} className={clsx("poll-option result", mine.includes(index) && "my-choice")}>
              <div className="poll-option-row">
                <span className="poll-option-text">{option}</span>
                <span className="poll-option-count">
                  {t("chatArea.voteCount", { count: tally.counts[index], pct: tally.percentages[index] })}
                </span>
              </div>
              <div className="poll-result-bar">
                <div className="poll-result-bar-fill" style={{ width: `${tally.percentages[index]}%` }} />
              </div>
            </div>
          ) : (
            <button
              key={index}
              type="button"
              className={clsx("poll-option selectable", selection.includes(index) && "selected")}
              aria-pressed={selection.includes(index)}
              onClick={() => pick(index)}
            >
              <span className={clsx("poll-check", poll.multiple ? "checkbox" : "radio")}>
                {selection.includes(index) ? (poll.multiple ? "✓" : "●") : ""}
              </span>
              <span className="poll-option-text">{option}</span>
            </button>
          ),
        )}
      </div>
      <div className="poll-footer">
        {!showResults && selection.length > 0 ? (
          <button type="button" className="poll-submit-btn" onClick={submit}>
            {t(revoting ? "chatArea.pollChangeVote" : "chatArea.submitVote")}
          </button>
        ) : (
          <span className="poll-voter-count">{t("chatArea.votersCount", { count: tally.voters })}</span>
        )}
        <div className="poll-footer-actions">
          {!expired && voted && !revoting && (
            <button
              type="button"
              className="poll-revote-btn"
              onClick={() => {
                setSelection(mine);
                setRevoting(true);
              }}
            >
              {t("chatArea.pollRevote")}
            </button>
          )}
          {!expired && revoting && (
            <button
              type="button"
              className="poll-revote-btn"
              onClick={() => {
                setRevoting(false);
                setSelection([]);
              }}
            >
              {t("common.cancel")}
            </button>
          )}
          {isSender && !expired && (
            <button type="button" className="poll-close-btn" onClick={close}>
              {t("chatArea.closePoll")}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
