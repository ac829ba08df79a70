// One voice or video call at a time between the signed-in user and one other
// user: placing, answering, the signalling, the peer connection and its
// streams, the timeouts and the ring tones.
import { i18n } from "../appearance/i18n";
import * as ringTones from "../appearance/ringTones";
import type { RealtimeClient } from "../server/realtimeClient";
import type { CallEndReason, CallRejectReason, SignalPayloads, SignalType } from "../server/rpcCatalogue";
import { captureCallMedia } from "./callMedia";
import type { CallState, CallType, CallUser, CurrentCall } from "./callState";
import { addLocalTrack, addToStream, stopStream, tracksOf } from "./callTracks";
import { bringWindowForward, showBlockingAlert, showWebNotification } from "./callSurface";
import { selectedCandidateType } from "./connectionReport";
import { currentIceServers, type IceServerEntry } from "./iceServers";
import { remoteAudioFor, type RemoteAudio } from "./remoteAudio";
import {
  createMediaStream,
  createPeerConnection,
  type CallPeerConnection,
  type CallStream,
  type CallTrack,
} from "./rtc";
import { candidateText, parseCandidateText, sendSignal, textField, type CandidateInit } from "./signalling";

export const OUTGOING_CALL_TIMEOUT_MS = 60_000;
export const INCOMING_CALL_TIMEOUT_MS = 30_000;
export const ICE_DISCONNECT_TIMEOUT_MS = 30_000;

const OTHER_DEVICE_REASONS = new Set(["answered_on_other_device", "rejected_on_other_device", "ended_on_other_device"]);

type StateHandler = (state: CallState, call: CurrentCall | null) => void;
type StreamHandler = (stream: CallStream | null) => void;
type LocalCandidate = { candidate: string; sdpMid?: string | null; sdpMLineIndex?: number | null };
type TimerName = "outgoing" | "incoming" | "iceDisconnect";

/** The server link the controller signals over. */
export type CallLink = Pick<RealtimeClient, "send" | "rpc">;

/** What the controller reaches outside itself; tests hand in their own. */
export interface CallDeps {
  iceServers(): IceServerEntry[];
  tones: Pick<typeof ringTones, "startRingback" | "stopRingback" | "startIncomingRing" | "stopIncomingRing">;
  alert(text: string): void;
  bringWindowForward(): Promise<void>;
  notify(title: string, body: string): void;
  now(): number;
  randomId(): string;
}

const defaultDeps: CallDeps = {
  iceServers: currentIceServers,
  tones: ringTones,
  alert: showBlockingAlert,
  bringWindowForward,
  notify: showWebNotification,
  now: () => Date.now(),
  randomId: () => crypto.randomUUID(),
};

class Listeners<A extends unknown[]> {
  private readonly entries: { handler: (...args: A) => void }[] = [];

  add(handler: (...args: A) => void): () => void {
    const entry = { handler };
    this.entries.push(entry);
    return () => {
      const at = this.entries.indexOf(entry);
      if (at >= 0) this.entries.splice(at, 1);
    };
  }

  call(...args: A): void {
    for (const { handler } of [...this.entries]) {
      try {
        handler(...args);
      } catch (error) {
        // One listener's fault must not stop the call or the others.
        console.error("[CallManager] listener failed:", error);
      }
    }
  }
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export class CallManager {
  private readonly deps: CallDeps;
  private link: CallLink | null = null;
  private current: CallState = "idle";
  private call: CurrentCall | null = null;
  /** Raised for every new call record and every clean-up: work begun for an older value is stale. */
  private attempt = 0;
  private lastRejectReason: string | null = null;
  private reported = false;
  private connection: CallPeerConnection | null = null;
  private audio: RemoteAudio | null = null;
  private deafened = false;
  private muted = false;
  private cameraOff = false;
  private localStream: CallStream | null = null;
  private remoteStream: CallStream | null = null;
  private remoteVideo = true;
  private pendingCandidates: CandidateInit[] = [];
  private remoteReady = false;
  /**
   * Own candidates found before the offer or answer went out: the other
   * side drops a candidate for a call it does not know yet.
   */
  private heldCandidates: string[] | null = null;
  private readonly timers: Record<TimerName, ReturnType<typeof setTimeout> | null> = {
    outgoing: null,
    incoming: null,
    iceDisconnect: null,
  };
  private readonly stateListeners = new Listeners<[CallState, CurrentCall | null]>();
  private readonly localListeners = new Listeners<[CallStream | null]>();
  private readonly remoteListeners = new Listeners<[CallStream | null]>();

  constructor(deps: Partial<CallDeps> = {}) {
    this.deps = { ...defaultDeps, ...deps };
  }

  /** The link frames go out on; without one they are lost, as on a link that is down. */
  useLink(link: CallLink): void {
    this.link = link;
  }

  get state(): CallState {
    return this.current;
  }
  get currentCall(): CurrentCall | null {
    return this.call;
  }
  get rejectReason(): string | null {
    return this.lastRejectReason;
  }
  get isRemoteVideoEnabled(): boolean {
    return this.remoteVideo;
  }
  getLocalStream(): CallStream | null {
    return this.localStream;
  }
  getRemoteStream(): CallStream | null {
    return this.remoteStream;
  }

  /** Mutes or unmutes the remote audio on this machine only (the call screen's deafen). */
  setDeafened(deafened: boolean): void {
    this.deafened = deafened;
    this.audio?.setMuted(deafened);
  }

  onStateChange(handler: StateHandler): () => void {
    return this.stateListeners.add(handler);
  }
  onLocalStream(handler: StreamHandler): () => void {
    return this.localListeners.add(handler);
  }
  onRemoteStream(handler: StreamHandler): () => void {
    return this.remoteListeners.add(handler);
  }

  async startCall(remoteUserId: string, callType: CallType, remoteUser: CallUser): Promise<void> {
    if (this.current !== "idle") return;
    const attempt = this.begin({
      callId: this.deps.randomId(),
      callType,
      remoteUserId,
      remoteUser,
      isOutgoing: true,
      startTime: this.deps.now(),
    });
    this.lastRejectReason = null;
    this.setState("outgoing");
    let stream: CallStream | null = null;
    try {
      stream = await captureCallMedia(callType);
      if (!this.isCurrent(attempt)) return stopStream(stream);
      this.setLocalStream(stream);
      const connection = this.openConnection(attempt);
      if (!(await this.addTracksWhileCurrent(connection, stream, attempt))) return;
      const offer = await connection.createOffer();
      if (!this.isCurrent(attempt)) return;
      await connection.setLocalDescription(offer);
      if (!this.isCurrent(attempt)) return;
      const call = this.requireCall();
      this.signal("call.offer", {
        target_user_id: call.remoteUserId,
        call_id: call.callId,
        call_type: call.callType,
        sdp: offer.sdp ?? "",
      });
      this.releaseHeldCandidates();
      this.startTimer("outgoing", OUTGOING_CALL_TIMEOUT_MS, () => {
        if (this.current === "outgoing") this.endCall("timeout");
      });
    } catch (error) {
      if (!this.isCurrent(attempt)) {
        if (stream !== this.localStream) stopStream(stream);
        return;
      }
      console.error("[CallManager] placing the call failed:", error);
      this.deps.alert(messageOf(error));
      this.cleanUp();
    }
  }

  async acceptCall(): Promise<void> {
    const call = this.call;
    const connection = this.connection;
    if (this.current !== "incoming" || call === null || connection === null) return;
    const attempt = this.attempt;
    this.clearTimer("incoming");
    this.deps.tones.stopIncomingRing();
    this.setState("connecting");
    let stream: CallStream | null = null;
    try {
      stream = await captureCallMedia(call.callType);
      if (!this.isCurrent(attempt)) return stopStream(stream);
      this.setLocalStream(stream);
      if (!(await this.addTracksWhileCurrent(connection, stream, attempt))) return;
      const answer = await connection.createAnswer();
      if (!this.isCurrent(attempt)) return;
      await connection.setLocalDescription(answer);
      if (!this.isCurrent(attempt)) return;
      this.signal("call.answer", { caller_user_id: call.remoteUserId, call_id: call.callId, sdp: answer.sdp ?? "" });
      this.releaseHeldCandidates();
      // An answer exists only over the offer, so the offer is in place.
      this.remoteReady = true;
      this.flushPendingCandidates(connection);
    } catch (error) {
      if (!this.isCurrent(attempt)) {
        if (stream !== this.localStream) stopStream(stream);
        return;
      }
      console.error("[CallManager] accepting the call failed:", error);
      this.deps.alert(messageOf(error));
      this.signal("call.reject", { caller_user_id: call.remoteUserId, call_id: call.callId, reason: "no_device" });
      this.cleanUp();
    }
  }

  rejectCall(reason: CallRejectReason = "declined"): void {
    const call = this.call;
    if (this.current !== "incoming" || call === null) return;
    this.clearTimer("incoming");
    this.signal("call.reject", {
      caller_user_id: call.remoteUserId,
      call_id: call.callId,
      reason,
    });
    this.setState("rejected");
    this.cleanUp();
  }

  endCall(reason: CallEndReason = "ended"): void {
    const call = this.call;
    if (call !== null) {
      this.clearTimer("outgoing");
      this.clearTimer("incoming");
      this.signal("call.end", {
        target_user_id: call.remoteUserId,
        call_id: call.callId,
        reason,
      });
    }
    this.setState("ended");
    this.cleanUp();
  }

  toggleMute(muted: boolean): void {
    this.muted = muted;
    for (const track of this.localTracks("audio")) track.enabled = !muted;
  }

  toggleVideo(enabled: boolean): void {
    this.cameraOff = !enabled;
    for (const track of this.localTracks("video")) track.enabled = enabled;
    const call = this.call;
    if (call !== null) this.signal("call.video", { target_user_id: call.remoteUserId, call_id: call.callId, enabled });
  }

  /** Every "call." push; never throws into the push dispatch. */
  handleCallEvent(type: string, payload: Record<string, unknown>): void {
    try {
      this.dispatch(type, payload);
    } catch (error) {
      console.error(`[CallManager] ${type} dropped:`, error);
    }
  }

  private dispatch(type: string, payload: Record<string, unknown>): void {
    switch (type) {
      case "call.incoming":
        return this.incoming(payload);
      case "call.ringing":
        if (this.current === "outgoing" && this.matches(payload))
          this.startTimer("outgoing", OUTGOING_CALL_TIMEOUT_MS, () => {
            if (this.current === "outgoing") this.endCall("timeout");
          });
        return;
      case "call.answered":
        void this.answered(payload);
        return;
      case "call.ice":
        return this.remoteCandidate(payload);
      case "call.video":
        return this.remoteVideoChanged(payload);
      case "call.rejected":
        if (!this.matches(payload)) return this.ignored(type, payload);
        this.clearTimer("outgoing");
        this.lastRejectReason = typeof payload.reason === "string" ? payload.reason : null;
        this.setState("rejected");
        return this.cleanUp();
      case "call.ended":
        if (!this.matches(payload)) return this.ignored(type, payload);
        this.clearTimer("outgoing");
        this.clearTimer("incoming");
        this.setState("ended");
        return this.cleanUp();
      case "call.cancelled":
        return this.cancelled(payload);
      default:
        return;
    }
  }

  private incoming(payload: Record<string, unknown>): void {
    const callId = textField(payload, "call_id");
    const callerId = textField(payload, "caller_user_id");
    const sdp = textField(payload, "sdp");
    if (this.current !== "idle") {
      if (callId !== null && callId === this.call?.callId) return;
      if (callId === null || callerId === null) {
        console.error("[CallManager] call.incoming without call_id or caller_user_id dropped");
        return;
      }
      this.signal("call.reject", { caller_user_id: callerId, call_id: callId, reason: "busy" });
      console.warn(`[CallManager] busy: call ${callId} from ${callerId} turned away during ${this.current}`);
      return;
    }
    if (callId === null || callerId === null || sdp === null) {
      console.error("[CallManager] call.incoming without call_id, caller_user_id or sdp dropped");
      return;
    }
    const nickname = textField(payload, "caller_nickname");
    const avatar = textField(payload, "caller_avatar_url");
    const callType: CallType = payload.call_type === "video" ? "video" : "audio";
    const attempt = this.begin({
      callId,
      callType,
      remoteUserId: callerId,
      ...(nickname === null ? {} : { remoteUser: { id: callerId, nickname, avatar_url: avatar } }),
      isOutgoing: false,
      startTime: this.deps.now(),
    });
    this.remoteReady = false;
    let connection: CallPeerConnection;
    try {
      connection = this.openConnection(attempt);
    } catch (error) {
      // Without a connection the call cannot be taken; the caller hears why at once.
      console.error("[CallManager] no peer connection for the incoming call:", error);
      this.dropConnection();
      this.call = null;
      this.attempt++;
      this.signal("call.reject", { caller_user_id: callerId, call_id: callId, reason: "no_device" });
      return;
    }
    connection.setRemoteDescription({ type: "offer", sdp }).then(
      () => {
        if (this.isCurrent(attempt) && this.connection === connection) this.remoteReady = true;
      },
      (error: unknown) => console.error("[CallManager] the caller's offer was not applied:", error),
    );
    this.setState("incoming");
    this.deps.tones.startIncomingRing();
    this.deps.bringWindowForward().catch((error: unknown) => {
      console.warn("[CallManager] the window was not brought forward:", error);
    });
    this.startTimer("incoming", INCOMING_CALL_TIMEOUT_MS, () => {
      if (this.current === "incoming") this.rejectCall("timeout");
    });
    const name = nickname ?? i18n.t("common.unknownUser");
    const kind = i18n.t(callType === "video" ? "common.videoCall" : "common.voiceCall");
    this.deps.notify("Halvoren", i18n.t("call.incomingCallBody", { name, callType: kind }));
  }

  private async answered(payload: Record<string, unknown>): Promise<void> {
    const connection = this.connection;
    if (this.current !== "outgoing" || !this.matches(payload) || connection === null) return;
    const attempt = this.attempt;
    this.setState("connecting");
    this.clearTimer("outgoing");
    const sdp = textField(payload, "sdp");
    if (sdp === null) {
      console.error("[CallManager] call.answered without sdp");
      return;
    }
    try {
      await connection.setRemoteDescription({ type: "answer", sdp });
    } catch (error) {
      if (!this.isCurrent(attempt)) return;
      console.error("[CallManager] the answer was not applied:", error);
      this.setState("failed");
      this.cleanUp();
      return;
    }
    if (!this.isCurrent(attempt)) return;
    this.remoteReady = true;
    this.flushPendingCandidates(connection);
    const ice = connection.iceConnectionState;
    if ((ice === "connected" || ice === "completed") && this.stateIs("connecting")) this.markConnected();
  }

  private remoteCandidate(payload: Record<string, unknown>): void {
    if (!this.matches(payload)) return;
    const candidate = parseCandidateText(payload.candidate);
    if (candidate instanceof Error) {
      console.error("[CallManager] malformed ICE candidate dropped:", candidate.message);
      return;
    }
    if (this.remoteReady && this.connection !== null) this.addRemoteCandidate(this.connection, candidate);
    else this.pendingCandidates.push(candidate);
  }

  private remoteVideoChanged(payload: Record<string, unknown>): void {
    const call = this.call;
    if (call === null) return;
    const callId = textField(payload, "call_id");
    // A late frame of the previous call must not blank this one's picture.
    if (callId !== null && callId !== call.callId) {
      console.warn(`[CallManager] call.video for call ${callId} ignored during call ${call.callId}`);
      return;
    }
    this.remoteVideo = payload.enabled !== false;
    this.remoteListeners.call(this.remoteStream);
  }

  private cancelled(payload: Record<string, unknown>): void {
    if (!this.matches(payload)) return this.ignored("call.cancelled", payload);
    const otherDevice = typeof payload.reason === "string" && OTHER_DEVICE_REASONS.has(payload.reason);
    if (otherDevice && (this.current === "connecting" || this.current === "connected")) return;
    this.clearTimer("outgoing");
    this.clearTimer("incoming");
    if (!otherDevice) this.setState("ended");
    this.cleanUp();
  }

  private ignored(type: string, payload: Record<string, unknown>): void {
    const pushed = textField(payload, "call_id") ?? "none";
    console.warn(
      `[CallManager] ${type} ignored: call ${pushed}, current ${this.call?.callId ?? "none"}, ${this.current}`,
    );
    // A state left behind without its call repairs itself here.
    if (this.call === null && this.current !== "idle") this.cleanUp();
  }

  private matches(payload: Record<string, unknown>): boolean {
    const callId = textField(payload, "call_id");
    return this.call !== null && callId === this.call.callId;
  }

  private begin(call: CurrentCall): number {
    this.call = call;
    this.remoteVideo = true;
    return ++this.attempt;
  }

  // Read afresh: a listener or an await may have changed the state meanwhile.
  private stateIs(state: CallState): boolean {
    return this.current === state;
  }

  private isCurrent(attempt: number): boolean {
    return this.call !== null && this.attempt === attempt;
  }

  private requireCall(): CurrentCall {
    if (this.call === null) throw new Error("no call is current");
    return this.call;
  }

  private setState(next: CallState): void {
    console.info(`[CallManager] ${this.current} -> ${next}`);
    this.current = next;
    if (next === "outgoing") this.deps.tones.startRingback();
    else this.deps.tones.stopRingback();
    this.stateListeners.call(next, this.call);
  }

  private markConnected(): void {
    if (this.call !== null) this.call = { ...this.call, connectedTime: this.deps.now() };
    this.setState("connected");
  }

  /** Adds the stream's tracks one by one; false as soon as the call they were for is over. */
  private async addTracksWhileCurrent(
    connection: CallPeerConnection,
    stream: CallStream,
    attempt: number,
  ): Promise<boolean> {
    for (const track of tracksOf(stream)) {
      await addLocalTrack(connection, track, stream);
      if (!this.isCurrent(attempt)) return false;
    }
    return true;
  }

  private setLocalStream(stream: CallStream): void {
    this.localStream = stream;
    // Pressed while the devices were still opening: the screen already shows it so.
    for (const track of tracksOf(stream)) {
      if (track.kind === "audio" && this.muted) track.enabled = false;
      if (track.kind === "video" && this.cameraOff) track.enabled = false;
    }
    this.localListeners.call(stream);
  }

  private localTracks(kind: "audio" | "video"): CallTrack[] {
    return this.localStream === null ? [] : tracksOf(this.localStream).filter((track) => track.kind === kind);
  }

  private signal<T extends SignalType>(type: T, payload: SignalPayloads[T]): void {
    if (this.link !== null) sendSignal(this.link, type, payload);
  }

  private openConnection(attempt: number): CallPeerConnection {
    this.reported = false;
    this.heldCandidates = [];
    const connection = createPeerConnection({ iceServers: this.deps.iceServers() });
    this.connection = connection;
    this.audio = remoteAudioFor(connection);
    if (this.deafened) this.audio.setMuted(true);
    connection.onicecandidate = (event: { candidate: LocalCandidate | null }) => {
      if (this.connection === connection && this.isCurrent(attempt) && event.candidate !== null)
        this.localCandidate(event.candidate);
    };
    connection.ontrack = (event: { track: CallTrack }) => {
      if (this.connection === connection) this.remoteTrack(event.track);
    };
    connection.oniceconnectionstatechange = () => {
      if (this.connection === connection) this.iceStateChanged(connection);
    };
    return connection;
  }

  private localCandidate(candidate: LocalCandidate): void {
    // Trickle only: the end of gathering is not signalled.
    if (candidate.candidate === "") return;
    const text = candidateText(candidate);
    if (this.heldCandidates !== null) this.heldCandidates.push(text);
    else this.sendCandidate(text);
  }

  private releaseHeldCandidates(): void {
    const held = this.heldCandidates ?? [];
    this.heldCandidates = null;
    for (const text of held) this.sendCandidate(text);
  }

  private sendCandidate(text: string): void {
    const call = this.call;
    if (call !== null)
      this.signal("call.ice", { target_user_id: call.remoteUserId, call_id: call.callId, candidate: text });
  }

  private addRemoteCandidate(connection: CallPeerConnection, candidate: CandidateInit): void {
    connection.addIceCandidate(candidate).catch((error: unknown) => {
      console.error("[CallManager] remote ICE candidate not added:", error);
    });
  }

  private flushPendingCandidates(connection: CallPeerConnection): void {
    const pending = this.pendingCandidates;
    this.pendingCandidates = [];
    for (const candidate of pending) this.addRemoteCandidate(connection, candidate);
  }

  private remoteTrack(track: CallTrack): void {
    const stream = (this.remoteStream ??= createMediaStream());
    addToStream(stream, track);
    this.audio?.play(stream);
    this.remoteListeners.call(stream);
  }

  private iceStateChanged(connection: CallPeerConnection): void {
    switch (connection.iceConnectionState) {
      case "connected":
      case "completed": {
        this.clearTimer("iceDisconnect");
        if (this.current === "outgoing" || this.current === "connecting") this.markConnected();
        const call = this.call;
        if (!this.reported && call !== null) {
          this.reported = true;
          void this.reportConnected(connection, call.callId);
        }
        return;
      }
      case "failed":
        this.clearTimer("iceDisconnect");
        return this.endCall("ice_failed");
      case "disconnected":
        this.startTimer("iceDisconnect", ICE_DISCONNECT_TIMEOUT_MS, () => {
          if (this.current === "connected") this.endCall("ice_timeout");
        });
        return;
      default:
        return;
    }
  }

  private async reportConnected(connection: CallPeerConnection, callId: string): Promise<void> {
    const iceType = await selectedCandidateType(connection);
    const link = this.link;
    if (link === null) return;
    // The report is for the server's statistics; the call goes on whatever its fate.
    link.rpc("reportCallConnected", { call_id: callId, ice_type: iceType }).catch((error: unknown) => {
      console.debug("[CallManager] connection report not taken:", error);
    });
  }

  private startTimer(name: TimerName, delay: number, fire: () => void): void {
    this.clearTimer(name);
    this.timers[name] = setTimeout(() => {
      this.timers[name] = null;
      fire();
    }, delay);
  }

  private clearTimer(name: TimerName): void {
    const timer = this.timers[name];
    if (timer !== null) clearTimeout(timer);
    this.timers[name] = null;
  }

  private dropConnection(): void {
    this.audio?.stop();
    this.audio = null;
    this.connection?.close();
    this.connection = null;
  }

  private cleanUp(): void {
    this.clearTimer("outgoing");
    this.clearTimer("incoming");
    this.clearTimer("iceDisconnect");
    this.deps.tones.stopIncomingRing();
    this.remoteReady = false;
    this.pendingCandidates = [];
    this.heldCandidates = null;
    stopStream(this.localStream);
    this.localStream = null;
    this.localListeners.call(null);
    this.remoteStream = null;
    this.remoteListeners.call(null);
    this.dropConnection();
    this.deafened = false;
    this.muted = false;
    this.cameraOff = false;
    this.call = null;
    this.attempt++;
    this.setState("idle");
  }
}

export const callManager = new CallManager();
