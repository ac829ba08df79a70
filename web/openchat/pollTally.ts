// The results of a room poll as the bubble shows them, and the choice a
// click leads to. Votes are keyed by member id; an entry that names no
// option of the poll counts as no vote.
import type { OpenChatMessage } from "../server/featureRecords";
import { normalizePollMetadata } from "../server/messageMetadata";

export interface PollOptionView {
  label: string;
  count: number;
  /** Rounded share of the voters, 0 without voters. */
  percent: number;
  chosen: boolean;
}

export interface PollView {
  question: string;
  options: PollOptionView[];
  voters: number;
  mine: number[];
  multiple: boolean;
  closed: boolean;
}

function validChoices(raw: readonly number[], optionCount: number): number[] {
  return [...new Set(raw)].filter((index) => index >= 0 && index < optionCount);
}

export function tallyPoll(message: OpenChatMessage, myMemberId: string | null): PollView {
  const poll = normalizePollMetadata(message.metadata);
  const optionCount = poll.options.length;
  const ballots = Object.entries(poll.votes)
    .map(([voter, chosen]) => [voter, validChoices(chosen, optionCount)] as const)
    .filter(([, chosen]) => chosen.length > 0);
  const voters = ballots.length;
  const mine = ballots.find(([voter]) => voter === myMemberId)?.[1] ?? [];
  return {
    question: poll.question,
    options: poll.options.map((label, index) => {
      const count = ballots.filter(([, chosen]) => chosen.includes(index)).length;
      return {
        label,
        count,
        percent: voters === 0 ? 0 : Math.round((count / voters) * 100),
        chosen: mine.includes(index),
      };
    }),
    voters,
    mine: [...mine],
    multiple: poll.multiple,
    closed: poll.closed,
  };
}

/** The user's choices after clicking `index`: toggled with several answers, else that one or none. */
export function nextPollChoice(mine: readonly number[], index: number, multiple: boolean): number[] {
  if (multiple) return mine.includes(index) ? mine.filter((chosen) => chosen !== index) : [...mine, index];
  return mine.length === 1 && mine[0] === index ? [] : [index];
}
