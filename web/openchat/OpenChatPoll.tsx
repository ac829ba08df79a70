// A poll in a room message: a bar per option, the user's choice marked,
// the number of voters, and closing for its sender or the room's owner.
import { useTranslation } from "react-i18next";

import type { OpenChatMessage } from "../server/featureRecords";
import { nextPollChoice, tallyPoll } from "./pollTally";
import type { OpenChatRoomController } from "./types";

export interface OpenChatPollProps {
  line: OpenChatMessage;
  myId: string | null;
  canClose: boolean;
  ctl: OpenChatRoomController;
}

export function OpenChatPoll({ line, myId, canClose, ctl }: OpenChatPollProps) {
  const { t } = useTranslation();
  const poll = tallyPoll(line, myId);
  const locked = poll.closed || ctl.closed;

  const choose = (index: number) => {
    if (locked) return;
    void ctl.vote(line.id, nextPollChoice(poll.mine, index, poll.multiple));
  };

  return (
    <div className="oc-poll">
      <div className="oc-poll-question">{poll.question}</div>
      {poll.options.map((option, index) => (
        <button
          key={index}
          type="button"
          className={option.chosen ? "oc-poll-option chosen" : "oc-poll-option"}
          disabled={locked}
          onClick={() => choose(index)}
        >
          <span className="oc-poll-bar" style={{ width: `${option.percent}%` }} />
          <span className="oc-poll-label">{option.chosen ? `✓ ${option.label}` : option.label}</span>
          <span className="oc-poll-count">{option.count}</span>
        </button>
      ))}
      <div className="oc-poll-footer">
        {t("openChat.pollVotes", { a: poll.voters })}
        {poll.closed && ` · ${t("openChat.pollClosed")}`}
        {!poll.closed && canClose && (
          <>
            {" · "}
            <button type="button" className="oc-link" onClick={() => void ctl.closePoll(line.id)}>
              {t("openChat.pollClose")}
            </button>
          </>
        )}
      </div>
    </div>
  );
}
