// The call screen's words: the status line under the name, and the name
// and initial shown for the other person.
import type { TFunction } from "i18next";

import { formatCallDuration } from "./callDuration";
import type { CallState, CurrentCall } from "./callState";
import { firstGrapheme } from "../widgets/channelDisplayName";

export interface StatusInput {
  state: CallState;
  call: CurrentCall | null;
  rejectReason: string | null;
  /** Now, in ms since the epoch (the duration counts from `connectedTime`). */
  now: number;
}

export function callStatusText(t: TFunction, { state, call, rejectReason, now }: StatusInput): string {
  const video = call?.callType === "video";
  switch (state) {
    case "outgoing":
    case "connecting":
      return t("common.connecting");
    case "incoming":
      return t("call.incomingStatus", { callType: t(video ? "common.videoCall" : "common.voiceCall") });
    case "connected":
      return formatCallDuration(call?.connectedTime === undefined ? 0 : now - call.connectedTime);
    case "ended":
      return t("common.endCall");
    case "rejected":
      if (rejectReason === "permission_denied")
        return t(video ? "call.remotePermissionDeniedVideo" : "call.remotePermissionDeniedAudio");
      return t("call.rejected");
    case "failed":
      return t("call.connectionFailed");
    case "idle":
      return "";
  }
}

export function remoteName(t: TFunction, call: CurrentCall | null): string {
  const nickname = call?.remoteUser?.nickname ?? "";
  return nickname === "" ? t("common.unknownUser") : nickname;
}

/** The letter an avatar without a picture shows. */
export function nameInitial(name: string): string {
  return firstGrapheme(name.trim()).toUpperCase();
}
