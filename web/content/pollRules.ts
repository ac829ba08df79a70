// The rules of a poll that do not depend on the screen: its deadline and
// when it has passed, the tally and percentages, the deadline's wording,
// how often the bubble's clock ticks, and what the editor may submit.
import type { TFunction } from "i18next";

import type { PollFields } from "../server/messageMetadata";

const MINUTE_MS = 60_000;
const HOUR_MS = 3_600_000;
const DAY_MS = 86_400_000;

export const POLL_DEADLINE_PRESETS = { "1h": 1, "6h": 6, "24h": 24 } as const;
export type PollDeadlinePreset = keyof typeof POLL_DEADLINE_PRESETS;
export type PollDeadlineMode = "none" | PollDeadlinePreset | "custom";

export const POLL_MIN_OPTIONS = 2;
export const POLL_MAX_OPTIONS = 10;

/** The deadline in epoch ms; null when `closes_at` is absent, not a text, empty or not a time. */
export function pollDeadlineMs(metadata: { closes_at?: unknown }): number | null {
  const closesAt = metadata.closes_at;
  if (typeof closesAt !== "string" || closesAt === "") return null;
  const ms = Date.parse(closesAt);
  return Number.isFinite(ms) ? ms : null;
}

/** Closed by hand, or its deadline reached on this clock. */
export function isPollExpired(poll: Pick<PollFields, "closed">, deadline: number | null, now: number): boolean {
  return poll.closed || (deadline !== null && now >= deadline);
}

export interface PollTally {
  /** Voters per option, by option index. */
  counts: number[];
  /** Rounded percentage of the voters per option; may sum above 100 for multiple choice. */
  percentages: number[];
  voters: number;
}

export function tallyPoll(poll: Pick<PollFields, "options" | "votes">): PollTally {
  const ballots = Object.values(poll.votes);
  const voters = ballots.length;
  const counts = poll.options.map((_, index) => ballots.filter((chosen) => chosen.includes(index)).length);
  const percentages = counts.map((count) => (voters === 0 ? 0 : Math.round((count / voters) * 100)));
  return { counts, percentages, voters };
}

/** The user's chosen options; empty when the user has not voted. */
export function myPollChoice(poll: Pick<PollFields, "votes">, userId: string): number[] {
  return Object.hasOwn(poll.votes, userId) ? poll.votes[userId] : [];
}

/** How often the bubble's clock ticks while that much time remains. */
export function pollClockPeriod(remainingMs: number): number {
  return remainingMs > HOUR_MS ? MINUTE_MS : 1_000;
}

/** The live deadline text of an open poll. */
export function pollDeadlineText(deadline: number, now: number, t: TFunction, locale: string): string {
  const remaining = deadline - now;
  if (remaining >= DAY_MS) {
    const date = new Intl.DateTimeFormat(locale, {
      month: "long",
      day: "numeric",
      weekday: "short",
      hour: "numeric",
      minute: "2-digit",
    }).format(deadline);
    return t("chatArea.pollDeadlineAt", { date });
  }
  if (remaining >= HOUR_MS) {
    const h = Math.floor(remaining / HOUR_MS);
    const m = Math.floor((remaining % HOUR_MS) / MINUTE_MS);
    return t("chatArea.pollDeadlineLeftHm", { h, m });
  }
  if (remaining >= MINUTE_MS) return t("chatArea.pollDeadlineLeftM", { m: Math.floor(remaining / MINUTE_MS) });
  return t("chatArea.pollDeadlineSoon");
}

/** Today at 23:59 local time, or tomorrow at 23:59 once that has passed. */
export function defaultPollDeadline(now: Date = new Date()): Date {
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 23, 59, 0, 0);
  if (today.getTime() > now.getTime()) return today;
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 23, 59, 0, 0);
}

/** The option texts worth sending: trimmed, blanks dropped, in row order. */
export function filledPollOptions(texts: readonly string[]): string[] {
  return texts.map((text) => text.trim()).filter((text) => text !== "");
}

/** A custom deadline must be set and lie ahead; the other modes always do. */
export function isPollDeadlineValid(mode: PollDeadlineMode, custom: Date | null, now: number): boolean {
  return mode !== "custom" || (custom !== null && custom.getTime() > now);
}

export interface PollDraft {
  question: string;
  options: readonly string[];
  mode: PollDeadlineMode;
  custom: Date | null;
  /** Someone voted: only the deadline may change. */
  votesExist: boolean;
}

export function canSubmitPoll(draft: PollDraft, now: number): boolean {
  if (!isPollDeadlineValid(draft.mode, draft.custom, now)) return false;
  if (draft.votesExist) return true;
  return draft.question.trim() !== "" && filledPollOptions(draft.options).length >= POLL_MIN_OPTIONS;
}

/** The deadline the editor submits: ISO-8601, or "" for none. Presets count from `now`. */
export function submittedPollDeadline(mode: PollDeadlineMode, custom: Date | null, now: number): string {
  if (mode === "none") return "";
  if (mode === "custom") return custom === null ? "" : custom.toISOString();
  return new Date(now + POLL_DEADLINE_PRESETS[mode] * HOUR_MS).toISOString();
}

/** Whether two deadline texts name different instants ("" = none; a text that is not a time counts as none). */
export function pollDeadlineChanged(before: string, after: string): boolean {
  return pollDeadlineMs({ closes_at: before }) !== pollDeadlineMs({ closes_at: after });
}
