// The fixed choices of the open-chat dialogs: report reasons (the code is
// what is sent) and a room's notification settings, in the order shown.
import type { OpenChatNotification } from "../../server/featureRecords";

export const OPEN_CHAT_REPORT_REASONS: readonly { code: string; textKey: string }[] = [
  { code: "spam", textKey: "openChat.reportReasonSpam" },
  { code: "abuse", textKey: "openChat.reportReasonAbuse" },
  { code: "sexual", textKey: "openChat.reportReasonSexual" },
  { code: "minor_safety", textKey: "openChat.reportReasonMinorSafety" },
  { code: "scam", textKey: "openChat.reportReasonScam" },
  { code: "illegal", textKey: "openChat.reportReasonIllegal" },
  { code: "other", textKey: "openChat.reportReasonOther" },
];

/** The one reason that asks for a written detail. */
export const OTHER_REPORT_REASON = "other";

export const OPEN_CHAT_NOTIFICATION_CHOICES: readonly { value: OpenChatNotification; textKey: string }[] = [
  { value: "all", textKey: "openChat.notifyAll" },
  { value: "mention", textKey: "openChat.notifyMention" },
  { value: "none", textKey: "openChat.notifyNone" },
];
