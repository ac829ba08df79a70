// The calls the conversation makes with the poll editor's result: sending a
// new poll to the open channel, or changing the question, options and
// deadline of one already sent.
import { i18n } from "../appearance/i18n";

import { normalizeMessage, type Message } from "../server/records";
import { normalizePollMetadata } from "../server/messageMetadata";
import { message as messageDialog } from "../shell/dialog";
import type { ContentActionsDeps } from "./contentActions";
import { pollDeadlineChanged } from "./pollRules";

/** What the editor submits. */
export interface PollEditorResult {
  question: string;
  options: string[];
  multiple: boolean;
  /** ISO-8601, or "" for no deadline. */
  closesAt: string;
}

/** A message the user has to acknowledge; a dialog that cannot open is logged. */
export function showPollAlert(text: string): void {
  messageDialog(text, { kind: "warning" }).catch((error: unknown) => {
    console.warn("[Poll] alert could not be shown:", text, error);
  });
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string")
    return (error as { message: string }).message;
  return String(error);
}

/** Sends the poll; the new message is listed at once and scrolled to, a failure alerted. */
export async function createPoll(
  deps: ContentActionsDeps,
  result: PollEditorResult,
  alert: (text: string) => void = showPollAlert,
): Promise<void> {
  const metadata = {
    question: result.question,
    options: result.options,
    multiple: result.multiple,
    ...(result.closesAt !== "" ? { closes_at: result.closesAt } : {}),
  };
  try {
    const answer = await deps.rpc("sendMessage", {
      channel_id: deps.channel.id,
      content: result.question,
      type: "poll",
      metadata,
    });
    const sent = normalizeMessage(answer);
    if (sent === null) return;
    deps.announceSent(sent);
    deps.scrollToEnd();
  } catch (error) {
    console.error("투표 생성 실패:", error);
    alert(i18n.t("chatArea.pollCreateFailed", { error: errorText(error) }));
  }
}

/** The editor's starting values for a sent poll. */
export function pollEditorValues(message: Message) {
  const poll = normalizePollMetadata(message.metadata);
  return {
    question: poll.question !== "" ? poll.question : message.content,
    options: poll.options,
    multiple: poll.multiple,
    closesAt: poll.closes_at ?? "",
    votesExist: Object.keys(poll.votes).length > 0,
  };
}

/**
 * Changes a sent poll: the question, options and choice mode only while
 * nobody has voted, the deadline only when it moved. Failures are logged.
 */
export async function editPoll(deps: ContentActionsDeps, message: Message, result: PollEditorResult): Promise<void> {
  const before = pollEditorValues(message);
  const calls: Promise<void>[] = [];
  if (!before.votesExist) {
    calls.push(
      deps
        .rpc("updatePoll", {
          message_id: message.id,
          question: result.question,
          options: result.options,
          multiple: result.multiple,
        })
        .then(
          () => undefined,
          (error: unknown) => console.error("updatePoll failed", error),
        ),
    );
  }
  if (pollDeadlineChanged(before.closesAt, result.closesAt)) {
    calls.push(
      deps.rpc("setPollDeadline", { message_id: message.id, closes_at: result.closesAt }).then(
        () => undefined,
        (error: unknown) => console.error("setPollDeadline failed", error),
      ),
    );
  }
  await Promise.all(calls);
}
