// The reasons a user or a message can be reported for, in display order.
// The server receives the label as the reporter reads it, in the interface
// language, not the code.
import type { TFunction } from "i18next";

export const REPORT_REASONS = ["spam", "harassment", "inappropriate", "violence", "scam", "other"] as const;

export type ReportReason = (typeof REPORT_REASONS)[number];

export function reportReasonLabel(t: TFunction, reason: ReportReason): string {
  return t(`report.reasons.${reason}`);
}
