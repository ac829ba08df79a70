/* eslint-disable @typescript-eslint/no-unused-vars -- a placeholder until the area is built */
// One voice or video call at a time between the signed-in user and one other
// user: placing, answering, the signalling, the peer connection and its
// streams, the timeouts and the ring tones.
import type { CallStream } from "./rtc";
import type { CallState, CallType, CallUser, CurrentCall } from "./callState";

type StateHandler = (state: CallState, call: CurrentCall | null) => void;
type StreamHandler = (stream: CallStream | null) => void;

export class CallManager {
  get state(): CallState {
    return "idle";
  }
  get currentCall(): CurrentCall | null {
    return null;
  }
  get rejectReason(): string | null {
    return null;
  }
  get isRemoteVideoEnabled(): boolean {
    return true;
  }
  getLocalStream(): CallStream | null {
    return null;
  }
  getRemoteStream(): CallStream | null {
    return null;
  }
  /** Mutes or unmutes the remote audio on this machine only (the call screen's deafen). */
  setDeafened(_deafened: boolean): void {}
  onStateChange(_handler: StateHandler): () => void {
    return () => {};
  }
  onLocalStream(_handler: StreamHandler): () => void {
    return () => {};
  }
  onRemoteStream(_handler: StreamHandler): () => void {
    return () => {};
  }
  startCall(_remoteUserId: string, _callType: CallType, _remoteUser: CallUser): Promise<void> {
    return Promise.resolve();
  }
  acceptCall(): Promise<void> {
    return Promise.resolve();
  }
  rejectCall(_reason = "declined"): void {}
  endCall(_reason = "ended"): void {}
  toggleMute(_muted: boolean): void {}
  toggleVideo(_enabled: boolean): void {}
  handleCallEvent(_type: string, _payload: Record<string, unknown>): void {}
}

export const callManager = new CallManager();
