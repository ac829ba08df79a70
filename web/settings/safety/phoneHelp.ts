// The phone verification's rules: the page's address, which help reasons
// are offered, the stage reported with them, and when the help link shows.
export const PHONE_HELP_REASONS = [
  { code: "no_sms", key: "phoneGate.helpNoSms", onlyAfterOpening: true },
  { code: "code_rejected", key: "phoneGate.helpCodeRejected", onlyAfterOpening: true },
  { code: "region_missing", key: "phoneGate.helpRegionMissing", onlyAfterOpening: false },
  { code: "other", key: "phoneGate.helpOther", onlyAfterOpening: false },
] as const;

export type PhoneHelpCode = (typeof PHONE_HELP_REASONS)[number]["code"];

export const PHONE_HELP_NOTE_LIMIT = 1000;

/** The help link shows this long after the verification page was last opened. */
export const HELP_LINK_DELAY_MS = 60_000;

/** The site's verification page; the ticket rides in the fragment, which never reaches a server's logs. */
export function verifyPageUrl(siteUrl: string, ticket: string): string {
  return `${siteUrl.replace(/\/+$/, "")}/verify-phone#${ticket}`;
}

/** Problems with the text message only exist once the page was opened. */
export function availableHelpReasons(opened: boolean) {
  return PHONE_HELP_REASONS.filter((reason) => opened || !reason.onlyAfterOpening);
}

export function helpStage(opened: boolean): "code_sent" | "idle" {
  return opened ? "code_sent" : "idle";
}

/** The link shows once the wait after the last opening is over, or at once after an error. */
export function helpLinkShown(state: { opened: boolean; waitOver: boolean; failed: boolean }): boolean {
  return state.failed || (state.opened && state.waitOver);
}
