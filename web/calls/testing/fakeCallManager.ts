// A call controller the screen tests drive by hand: they announce states
// and streams, and read which actions the screen asked for. Test-only.
import type { CallScreenManager } from "../callScreenManager";
import type { CallState, CurrentCall } from "../callState";
import { ShellMediaStream, ShellMediaTrack, type CallStream } from "../rtc";

type StateHandler = (state: CallState, call: CurrentCall | null) => void;
type StreamHandler = (stream: CallStream | null) => void;

export class FakeCallManager implements CallScreenManager {
  state: CallState = "idle";
  currentCall: CurrentCall | null = null;
  rejectReason: string | null = null;
  isRemoteVideoEnabled = true;
  local: CallStream | null = null;
  remote: CallStream | null = null;
  /** Every action the screen took, in order ("toggleMute:true", "endCall", ...). */
  readonly actions: string[] = [];
  private readonly stateHandlers = new Set<StateHandler>();
  private readonly localHandlers = new Set<StreamHandler>();
  private readonly remoteHandlers = new Set<StreamHandler>();

  getLocalStream = () => this.local;
  getRemoteStream = () => this.remote;
  setDeafened = (deafened: boolean) => void this.actions.push(`setDeafened:${deafened}`);
  onStateChange = (handler: StateHandler) => subscribe(this.stateHandlers, handler);
  onLocalStream = (handler: StreamHandler) => subscribe(this.localHandlers, handler);
  onRemoteStream = (handler: StreamHandler) => subscribe(this.remoteHandlers, handler);
  startCall = () => Promise.resolve();
  acceptCall = () => {
    this.actions.push("acceptCall");
    return Promise.resolve();
  };
  rejectCall = (reason = "declined") => void this.actions.push(`rejectCall:${reason}`);
  endCall = (reason = "ended") => void this.actions.push(`endCall:${reason}`);
  toggleMute = (muted: boolean) => void this.actions.push(`toggleMute:${muted}`);
  toggleVideo = (enabled: boolean) => void this.actions.push(`toggleVideo:${enabled}`);

  /** Announces a state as the controller does (a terminal state is followed by idle at once). */
  announce(state: CallState, call: CurrentCall | null = this.currentCall): void {
    this.state = state;
    this.currentCall = call;
    for (const handler of [...this.stateHandlers]) handler(state, call);
    if (state === "ended" || state === "rejected" || state === "failed") this.announce("idle", null);
  }

  setLocal(stream: CallStream | null): void {
    this.local = stream;
    for (const handler of [...this.localHandlers]) handler(stream);
  }

  setRemote(stream: CallStream | null, videoEnabled = this.isRemoteVideoEnabled): void {
    this.remote = stream;
    this.isRemoteVideoEnabled = videoEnabled;
    for (const handler of [...this.remoteHandlers]) handler(stream);
  }

  get listenerCount(): number {
    return this.stateHandlers.size + this.localHandlers.size + this.remoteHandlers.size;
  }
}

function subscribe<H>(handlers: Set<H>, handler: H): () => void {
  handlers.add(handler);
  return () => void handlers.delete(handler);
}

/** A stream with one audio track and, when `video`, one video track. */
export function fakeStream(video: boolean, label = "stream"): ShellMediaStream {
  const tracks = [new ShellMediaTrack("audio", `${label}-audio`)];
  if (video) tracks.push(new ShellMediaTrack("video", `${label}-video`));
  return new ShellMediaStream(tracks);
}

export function fakeCall(fields: Partial<CurrentCall> = {}): CurrentCall {
  return {
    callId: "call-1",
    callType: "video",
    remoteUserId: "bob",
    remoteUser: { id: "bob", nickname: "bob", avatar_url: null },
    isOutgoing: true,
    startTime: 0,
    ...fields,
  };
}
