// The call controller's published vocabulary: its states and the record of
// the call in progress, read by the root and the call screen.
export type CallState = "idle" | "outgoing" | "incoming" | "connecting" | "connected" | "ended" | "rejected" | "failed";
export type CallType = "audio" | "video";

export interface CallUser {
  id: string;
  nickname: string;
  avatar_url: string | null;
}

export interface CurrentCall {
  callId: string;
  callType: CallType;
  remoteUserId: string;
  remoteUser?: CallUser;
  isOutgoing: boolean;
  startTime: number;
  connectedTime?: number;
}
