// The text a dialog shows for a failed call: the server's reason in words,
// `openChat.tryAgain` for anything else.
import { errorReason, openChatReasonText } from "../reasons";

export function failureText(error: unknown): string {
  return openChatReasonText(errorReason(error));
}
