// What the call screen and its host use of the call controller: its state
// and streams to follow, and the buttons' actions. Tests hand in a fake.
import type { CallManager } from "./callManager";

export type CallScreenManager = Pick<
  CallManager,
  | "state"
  | "currentCall"
  | "rejectReason"
  | "isRemoteVideoEnabled"
  | "getLocalStream"
  | "getRemoteStream"
  | "setDeafened"
  | "onStateChange"
  | "onLocalStream"
  | "onRemoteStream"
  | "acceptCall"
  | "rejectCall"
  | "endCall"
  | "toggleMute"
  | "toggleVideo"
>;
