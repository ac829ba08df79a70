// The user's side of a group meeting through the server's forwarding unit:
// join, wait, publish, pull, the roster, speaking and reconciliation.
import {
  normalizeMeeting,
  normalizeMeetingParticipant,
  type Meeting,
  type MeetingParticipant,
} from "../../server/featureRecords";
import type { PushFrame, RpcMethodName, RpcParams, RpcResult } from "../../server/rpcCatalogue";
import type { CallStream, CallTrack, StreamConstraints } from "../rtc";
import { shapeIceServers } from "../iceServers";
import {
  pageEngine,
  vp8Preference,
  type MeetingEngine,
  type MeetingPeer,
  type MeetingTransceiver,
} from "./meetingMedia";
import { INITIAL_MEETING_STATE, type JoinRequest, type MeetingPerson, type MeetingState } from "./meetingState";
import {
  PULL_MAX_ATTEMPTS,
  TaskChain,
  pullFrom,
  pullRetryDelay,
  retryableFailures,
  type FailedPull,
  type PullTrack,
} from "./pulls";
import { reconcileStep } from "./reconcile";
import { personFrom } from "./roster";
import { SPEAKING_TICK_MS, SpeakingDetector } from "./speaking";

type Listener = (state: MeetingState) => void;

/** The real-time link as the controller uses it. */
export interface MeetingLink {
  rpc<M extends RpcMethodName>(method: M, params?: RpcParams<M>): Promise<RpcResult<M>>;
  onPush(listener: (push: PushFrame) => void): () => void;
}

export interface MeetingDeps {
  engine: MeetingEngine;
  now: () => number;
}

export const PERMISSION_TEXT = "카메라·마이크 사용을 허용해 주세요.";
export const DEVICES_FAILED_TEXT = "카메라·마이크를 열지 못했습니다.";
export const CONNECTION_LOST_TEXT = "연결이 끊어졌습니다";
export const NO_MEETING_TEXT = "no meeting in response";

const ME = "me";
const CAMERA_AND_MICROPHONE: StreamConstraints = {
  audio: true,
  video: { width: { exact: 640 }, height: { exact: 480 } },
};

export function errorMessageOf(error: unknown): string {
  if (typeof error === "object" && error !== null && "message" in error && typeof error.message === "string")
    return error.message;
  return String(error);
}

function reasonOf(error: unknown): string | null {
  if (typeof error === "object" && error !== null && "reason" in error && typeof error.reason === "string")
    return error.reason;
  return null;
}

function errorName(error: unknown): string {
  return typeof error === "object" && error !== null && "name" in error && typeof error.name === "string"
    ? error.name
    : "";
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function textOf(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function participantsOf(value: unknown): MeetingParticipant[] {
  if (!Array.isArray(value)) return [];
  return value.map(normalizeMeetingParticipant).filter((entry) => entry !== null);
}

function stopTracks(stream: CallStream): void {
  for (const track of stream.getTracks()) track.stop();
}

/** A promise resolved from outside: the own publish done, or the meeting gone. */
class Gate {
  readonly opened: Promise<void>;
  open: () => void = () => {};
  constructor() {
    this.opened = new Promise((resolve) => {
      this.open = resolve;
    });
  }
}

/** Asks the devices for the camera and microphone, falling back to the microphone alone. */
async function openMeetingMedia(engine: MeetingEngine): Promise<CallStream> {
  try {
    return await engine.getUserMedia(CAMERA_AND_MICROPHONE);
  } catch (error) {
    const name = errorName(error);
    if (name === "NotAllowedError" || name === "SecurityError") throw new Error(PERMISSION_TEXT, { cause: error });
    console.warn("[meeting] camera and microphone failed, trying the microphone alone", error);
  }
  try {
    return await engine.getUserMedia({ audio: true });
  } catch (error) {
    console.warn("[meeting] microphone failed", error);
    throw new Error(DEVICES_FAILED_TEXT, { cause: error });
  }
}

export class MeetingManager {
  private state: MeetingState = INITIAL_MEETING_STATE;
  private readonly listeners = new Set<Listener>();
  private link: MeetingLink | null = null;
  private readonly deps: MeetingDeps;

  private readonly people = new Map<string, MeetingPerson>();
  private readonly sessionOwner = new Map<string, string>();
  private readonly midOwner = new Map<string, string>();
  private readonly orphans = new Map<string, CallTrack>();
  private readonly chain = new TaskChain();
  private readonly retryTimers = new Set<ReturnType<typeof setTimeout>>();
  private gate = new Gate();
  private unsubscribePushes: (() => void) | null = null;
  private peer: MeetingPeer | null = null;
  private speaking: SpeakingDetector | null = null;
  private speakingTimer: ReturnType<typeof setInterval> | null = null;
  /** Bumped by every join and tear-down: work begun under an older value stops. */
  private session = 0;
  /** The meeting a wait for admission is for, when known. */
  private waitingFor: string | null = null;

  constructor(deps: Partial<MeetingDeps> = {}) {
    this.deps = { engine: deps.engine ?? pageEngine, now: deps.now ?? (() => Date.now()) };
  }

  /** The real-time link the meeting's calls and pushes go through (given at boot). */
  useLink(link: MeetingLink): void {
    this.link = link;
  }

  getState(): MeetingState {
    return this.state;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    listener(this.state);
    return () => {
      this.listeners.delete(listener);
    };
  }

  async join(request: JoinRequest): Promise<void> {
    const phase = this.state.phase;
    if (phase !== "idle" && phase !== "ended" && phase !== "denied" && phase !== "error") return;
    this.reset();
    const session = ++this.session;
    this.gate = new Gate();
    this.publish({ phase: "joining", myId: request.myId, error: null });
    this.subscribePushes();
    const byId = "meetingId" in request && request.meetingId !== "";
    this.waitingFor = byId ? request.meetingId : null;
    try {
      const answer = await this.rpc(
        "joinMeeting",
        "meetingId" in request && byId
          ? { meeting_id: request.meetingId }
          : { code: "code" in request ? request.code : "" },
      );
      const meeting = normalizeMeeting(answer.meeting);
      if (session !== this.session) {
        this.leaveStale(meeting?.id ?? (byId && "meetingId" in request ? request.meetingId : null));
        return;
      }
      if (answer.status === "waiting") {
        this.waitingFor = meeting?.id ?? this.waitingFor;
        this.publish({ phase: "waiting" });
        return;
      }
      if (meeting === null) throw new Error(NO_MEETING_TEXT);
      await this.enter(meeting, session);
    } catch (error) {
      if (session === this.session) this.fail(errorMessageOf(error), reasonOf(error));
    }
  }

  async leave(): Promise<void> {
    const meetingId = this.state.meeting?.id ?? (this.state.phase === "waiting" ? this.waitingFor : null);
    this.tearDown();
    this.reset();
    this.publish({ phase: "idle", meeting: null });
    if (meetingId !== null) await this.leaveOnServer(meetingId);
  }

  dismiss(): void {
    const phase = this.state.phase;
    if (phase !== "ended" && phase !== "denied" && phase !== "error") return;
    this.tearDown();
    this.reset();
    this.publish({ phase: "idle" });
  }

  toggleMic(): void {
    this.toggleMedia("audio");
  }

  toggleCam(): void {
    this.toggleMedia("video");
  }

  async admit(participantId: string, admit: boolean): Promise<void> {
    const meeting = this.state.meeting;
    if (meeting !== null) {
      try {
        await this.rpc("admitToMeeting", { meeting_id: meeting.id, participant_id: participantId, admit });
      } catch (error) {
        console.warn("[meeting] admit failed", error);
      }
    }
    this.publish({ pending: this.state.pending.filter((entry) => entry.id !== participantId) });
  }

  async invite(userIds: string[]): Promise<void> {
    const meeting = this.state.meeting;
    if (meeting === null || userIds.length === 0) return;
    await this.rpc("inviteToMeeting", { meeting_id: meeting.id, user_ids: userIds });
  }

  setSinkId(deviceId: string): void {
    this.publish({ sinkId: deviceId });
    this.applyOutput(this.peer);
  }

  /** Where the engine plays the remote audio itself, it is told the chosen output. */
  private applyOutput(peer: MeetingPeer | null): void {
    if (peer?.setOutput === undefined) return;
    peer.setOutput(this.state.sinkId).catch((error: unknown) => console.warn("[meeting] setSinkId failed", error));
  }

  /** Run each time the real-time link comes (back) up: the server's view of the meeting wins. */
  async reconcileOnReconnect(): Promise<void> {
    const session = this.session;
    const phase = this.state.phase;
    const currentId = this.state.meeting?.id ?? null;
    let answer: RpcResult<"getActiveMeeting">;
    try {
      answer = await this.rpc("getActiveMeeting", {});
    } catch (error) {
      console.warn("[meeting] active meeting check failed", error);
      return;
    }
    // What the answer describes may be stale if the meeting moved on meanwhile.
    if (session !== this.session || phase !== this.state.phase || currentId !== (this.state.meeting?.id ?? null))
      return;
    const step = reconcileStep(phase, currentId, {
      status: answer.status,
      meetingId: isRecord(answer.meeting) ? textOf(answer.meeting.id) : null,
      sameDevice: answer.same_device !== false,
    });
    if (step.kind === "end") this.markEndedFromServer(null);
    else if (step.kind === "leave") {
      console.info("[meeting] ghost participant on server → leaving");
      await this.leaveOnServer(step.meetingId);
    }
  }

  // --- entering -------------------------------------------------------------

  private async enter(meeting: Meeting, session: number): Promise<void> {
    this.waitingFor = null;
    this.syncRoster(meeting.participants);
    this.publish({ meeting, pending: meeting.pending });
    const startedAt = Date.parse(meeting.created_at);
    this.publish({
      phase: "connecting",
      meeting,
      isHost: meeting.host_id === this.state.myId,
      startedAt: Number.isNaN(startedAt) ? null : startedAt,
    });
    const still = () =>
      session === this.session && this.state.phase === "connecting" && this.state.meeting?.id === meeting.id;

    const openedAt = this.deps.now();
    let stream: CallStream;
    try {
      stream = await openMeetingMedia(this.deps.engine);
    } catch (error) {
      if (!still()) return;
      await this.failAfterLeaving(meeting.id, errorMessageOf(error));
      return;
    }
    if (!still()) {
      stopTracks(stream);
      return;
    }
    console.info(`[meeting] devices opened in ${this.deps.now() - openedAt} ms`);
    this.publish({ localStream: stream, micOn: true, camOn: stream.getVideoTracks().length > 0 });

    const publishedAt = this.deps.now();
    try {
      await this.publishOwnTracks(meeting, stream, session);
    } catch (error) {
      if (!still()) return;
      console.error("[meeting] publish failed", error);
      await this.failAfterLeaving(meeting.id, errorMessageOf(error));
      return;
    }
    if (!still()) return;
    console.info(`[meeting] published in ${this.deps.now() - publishedAt} ms`);

    this.publish({ phase: "live" });
    this.startSpeaking();
    for (const participant of meeting.participants) {
      if (participant.id === this.state.myId || participant.session_id === "") continue;
      this.queuePull(pullFrom(participant.session_id, meeting.track_names), 0);
    }
  }

  private async publishOwnTracks(meeting: Meeting, stream: CallStream, session: number): Promise<void> {
    const { engine } = this.deps;
    const peer = engine.createPeer({
      // Shaped as the one-to-one list is: a URL of another scheme would make the connection throw.
      iceServers: shapeIceServers(meeting.ice_servers),
      bundlePolicy: "max-bundle",
    });
    this.peer = peer;
    if (this.state.sinkId !== "") this.applyOutput(peer);
    peer.ontrack = (track, mid) => {
      if (this.peer !== peer || mid === null) return;
      this.orphans.set(mid, track);
      if (this.bindOrphans()) this.publish({});
    };
    peer.onconnectionstatechange = (connectionState) => {
      if (this.peer !== peer || connectionState !== "failed") return;
      void this.failAfterLeaving(meeting.id, CONNECTION_LOST_TEXT);
    };

    const sending: { transceiver: MeetingTransceiver; name: "mic" | "cam" }[] = [];
    for (const track of stream.getTracks()) {
      const transceiver = await peer.addSendOnly(track);
      if (track.kind === "video") this.preferVp8(transceiver);
      sending.push({ transceiver, name: track.kind === "audio" ? "mic" : "cam" });
    }
    const offer = await peer.createOffer();
    await peer.setLocalDescription(offer);
    const sdp = peer.localSdp() ?? offer.sdp ?? "";
    const tracks = sending.map(({ transceiver, name }) => {
      if (transceiver.mid === null) throw new Error("a published track has no mid");
      return { mid: transceiver.mid, track_name: name };
    });
    const answer = await this.rpc("meetingPublish", { meeting_id: meeting.id, sdp, tracks });
    if (session !== this.session) return;
    if (typeof answer.sdp !== "string" || answer.sdp === "") throw new Error("no answer in meetingPublish");
    await peer.setRemoteDescription({ type: "answer", sdp: answer.sdp });
    this.gate.open();
  }

  private preferVp8(transceiver: MeetingTransceiver): void {
    try {
      const codecs = this.deps.engine.videoSendCodecs();
      const preferred = codecs === null ? null : vp8Preference(codecs);
      if (preferred !== null && transceiver.setCodecPreferences !== undefined)
        transceiver.setCodecPreferences(preferred);
    } catch (error) {
      console.warn("[meeting] setCodecPreferences", error);
    }
  }

  // --- pulling --------------------------------------------------------------

  private queuePull(tracks: PullTrack[], attempt: number): void {
    const session = this.session;
    void this.chain.queue(() => (session === this.session ? this.pull(tracks, attempt) : Promise.resolve()));
  }

  private retryPull(tracks: PullTrack[], attempt: number): void {
    const session = this.session;
    const meetingId = this.state.meeting?.id;
    const timer = setTimeout(() => {
      this.retryTimers.delete(timer);
      if (session === this.session && meetingId !== undefined && this.state.meeting?.id === meetingId)
        this.queuePull(tracks, attempt + 1);
    }, pullRetryDelay(attempt));
    this.retryTimers.add(timer);
  }

  private async pull(tracks: PullTrack[], attempt: number): Promise<void> {
    await this.gate.opened;
    const peer = this.peer;
    const meeting = this.state.meeting;
    if (peer === null || meeting === null) return;
    const known = tracks.filter((track) => this.sessionOwner.has(track.session_id));
    if (known.length === 0) {
      console.info("[meeting] pull skipped — no known session");
      return;
    }
    let answer: RpcResult<"meetingPull">;
    try {
      answer = await this.rpc("meetingPull", { meeting_id: meeting.id, tracks: known });
    } catch (error) {
      console.warn(`[meeting] pull attempt ${attempt} failed`, error);
      if (attempt < PULL_MAX_ATTEMPTS) this.retryPull(known, attempt);
      return;
    }
    if (this.peer !== peer) return;
    for (const entry of Array.isArray(answer.tracks) ? answer.tracks : []) {
      if (!isRecord(entry)) continue;
      const mid = textOf(entry.mid);
      const sessionId = textOf(entry.session_id);
      if (mid !== null && sessionId !== null) this.midOwner.set(mid, sessionId);
    }
    if (answer.requires_renegotiation === true && typeof answer.sdp === "string" && answer.sdp !== "") {
      await peer.setRemoteDescription({ type: "offer", sdp: answer.sdp });
      const local = await peer.createAnswer();
      await peer.setLocalDescription(local);
      if (this.peer !== peer) return;
      await this.rpc("meetingRenegotiate", { meeting_id: meeting.id, sdp: peer.localSdp() ?? local.sdp ?? "" });
    }
    if (this.bindOrphans()) this.publish({});
    const failed: FailedPull[] = (Array.isArray(answer.failed) ? answer.failed : []).flatMap((entry) => {
      if (!isRecord(entry)) return [];
      const sessionId = textOf(entry.session_id);
      const trackName = textOf(entry.track_name);
      if (sessionId === null || trackName === null) return [];
      const code = entry.error_code;
      return [
        { session_id: sessionId, track_name: trackName, error_code: typeof code === "number" ? code : textOf(code) },
      ];
    });
    const again = retryableFailures(failed);
    if (again.length === 0) return;
    if (attempt < PULL_MAX_ATTEMPTS) this.retryPull(again, attempt);
    else console.warn("[meeting] tracks could not be pulled", again);
  }

  /** Binds every waiting remote track whose mid, session and person are known; true if any was. */
  private bindOrphans(): boolean {
    let bound = false;
    for (const [mid, track] of this.orphans) {
      const sessionId = this.midOwner.get(mid);
      const ownerId = sessionId === undefined ? undefined : this.sessionOwner.get(sessionId);
      const person = ownerId === undefined ? undefined : this.people.get(ownerId);
      if (person === undefined) continue;
      this.orphans.delete(mid);
      bound = true;
      const tracks: CallTrack[] = person.stream?.getTracks() ?? [];
      if (tracks.includes(track)) continue;
      // A new stream object per change, so that whoever shows it sees the change.
      this.people.set(person.id, { ...person, stream: this.deps.engine.createStream([...tracks, track]) });
    }
    return bound;
  }

  // --- roster and pushes ----------------------------------------------------

  private syncRoster(participants: readonly MeetingParticipant[]): void {
    const myId = this.state.myId;
    const keep = new Set([myId, ...participants.map((entry) => entry.id)]);
    for (const entry of participants) if (entry.session_id !== "") this.sessionOwner.set(entry.session_id, entry.id);
    for (const entry of participants) {
      if (entry.id !== myId) this.people.set(entry.id, personFrom(entry, this.people.get(entry.id)));
    }
    for (const id of [...this.people.keys()]) if (!keep.has(id)) this.removePerson(id);
    this.bindOrphans();
    this.publish({});
  }

  private removePerson(id: string): void {
    this.people.delete(id);
    for (const [sessionId, owner] of [...this.sessionOwner]) {
      if (owner !== id) continue;
      this.sessionOwner.delete(sessionId);
      for (const [mid, session] of [...this.midOwner]) if (session === sessionId) this.midOwner.delete(mid);
    }
    this.speaking?.forget(id);
  }

  private updatePerson(id: string, fields: Partial<MeetingPerson>): void {
    const person = this.people.get(id);
    if (person !== undefined) this.people.set(id, { ...person, ...fields });
  }

  private subscribePushes(): void {
    this.unsubscribePushes?.();
    this.unsubscribePushes = this.link?.onPush((push) => this.handlePush(push)) ?? null;
  }

  private handlePush(push: PushFrame): void {
    if (!push.type.startsWith("meeting.")) return;
    const payload: unknown = push.payload;
    if (!isRecord(payload)) {
      console.warn("[meeting] malformed push dropped:", push.type);
      return;
    }
    if (push.type === "meeting.admitted") {
      if (this.state.phase !== "waiting") return;
      const meeting = normalizeMeeting(payload.meeting);
      if (meeting === null || (this.waitingFor !== null && meeting.id !== this.waitingFor)) {
        console.warn("[meeting] admission without this meeting dropped");
        return;
      }
      const session = this.session;
      this.enter(meeting, session).catch((error: unknown) => {
        if (session === this.session) this.fail(errorMessageOf(error), reasonOf(error));
      });
      return;
    }
    if (push.type === "meeting.denied") {
      if (this.state.phase !== "waiting") return;
      this.tearDown();
      this.publish({ phase: "denied" });
      return;
    }
    const meeting = this.state.meeting;
    if (meeting === null || payload.meeting_id !== meeting.id) return;
    const participantId = textOf(payload.participant_id);
    switch (push.type) {
      case "meeting.joined":
        this.syncRoster(participantsOf(payload.participants));
        return;
      case "meeting.published": {
        const sessionId = textOf(payload.session_id);
        if (participantId === null || sessionId === null) break;
        if (participantId === this.state.myId) return;
        this.sessionOwner.set(sessionId, participantId);
        // A republish replaces the tracks: the tile is empty until the new ones are bound.
        this.updatePerson(participantId, { stream: null });
        const names = Array.isArray(payload.track_names)
          ? payload.track_names.filter((name) => typeof name === "string")
          : meeting.track_names;
        this.publish({});
        this.queuePull(pullFrom(sessionId, names), 0);
        return;
      }
      case "meeting.left":
        if (participantId === null) break;
        this.removePerson(participantId);
        this.publish({});
        return;
      case "meeting.media":
        if (participantId === null) break;
        this.updatePerson(participantId, { micOn: payload.mic_on !== false, camOn: payload.cam_on !== false });
        this.publish({});
        return;
      case "meeting.join_request":
      case "meeting.pending_changed":
        this.publish({ pending: participantsOf(payload.pending) });
        return;
      case "meeting.ended":
        this.markEndedFromServer(textOf(payload.reason));
        return;
      default:
        return;
    }
    console.warn("[meeting] malformed push dropped:", push.type);
  }

  // --- own media --------------------------------------------------------------

  private toggleMedia(kind: "audio" | "video"): void {
    const stream = this.state.localStream;
    if (stream === null) return;
    const on = kind === "audio" ? !this.state.micOn : !this.state.camOn;
    const tracks = kind === "audio" ? stream.getAudioTracks() : stream.getVideoTracks();
    for (const track of tracks) track.enabled = on;
    this.publish(kind === "audio" ? { micOn: on } : { camOn: on });
    const meeting = this.state.meeting;
    if (meeting === null) return;
    this.rpc("meetingSetMedia", { meeting_id: meeting.id, mic_on: this.state.micOn, cam_on: this.state.camOn }).catch(
      (error: unknown) => console.warn("[meeting] media flags not sent", error),
    );
  }

  // --- speaking -------------------------------------------------------------

  private startSpeaking(): void {
    this.speaking = new SpeakingDetector(() => this.deps.engine.createAudio(), this.deps.now);
    this.speakingTimer = setInterval(() => this.speakingTick(), SPEAKING_TICK_MS);
  }

  private speakingTick(): void {
    const detector = this.speaking;
    if (detector === null || !detector.ready()) return;
    let changed = false;
    for (const person of [...this.people.values()]) {
      const audio = person.stream?.getAudioTracks()[0];
      const speaking =
        person.stream != null && audio !== undefined && detector.speaking(person.id, person.stream, audio);
      if (speaking !== person.speaking) {
        this.people.set(person.id, { ...person, speaking });
        changed = true;
      }
    }
    const local = this.state.localStream;
    const ownAudio = local?.getAudioTracks()[0];
    const mySpeaking =
      local !== null && ownAudio !== undefined && this.state.micOn && detector.speaking(ME, local, ownAudio);
    if (changed || mySpeaking !== this.state.mySpeaking) this.publish({ mySpeaking });
  }

  // --- ending ---------------------------------------------------------------

  private fail(message: string, reason: string | null): void {
    this.tearDown();
    this.publish({ phase: "error", error: message, errorReason: reason });
  }

  /** A failure once the server counts us in: leave there first, so that no ghost stays behind. */
  private async failAfterLeaving(meetingId: string, message: string): Promise<void> {
    this.fail(message, null);
    await this.leaveOnServer(meetingId);
  }

  private markEndedFromServer(reason: string | null): void {
    this.tearDown();
    this.publish({ phase: "ended", endReason: reason });
  }

  private async leaveOnServer(meetingId: string): Promise<void> {
    try {
      await this.rpc("leaveMeeting", { meeting_id: meetingId });
    } catch (error) {
      console.warn("[meeting] leave not confirmed", error);
    }
  }

  /** A join answered after the user gave up on it: the server must not keep us. */
  private leaveStale(meetingId: string | null): void {
    if (meetingId === null || meetingId === this.state.meeting?.id || meetingId === this.waitingFor) return;
    void this.leaveOnServer(meetingId);
  }

  private tearDown(): void {
    this.session++;
    this.unsubscribePushes?.();
    this.unsubscribePushes = null;
    this.peer?.close();
    this.peer = null;
    if (this.state.localStream !== null) stopTracks(this.state.localStream);
    if (this.speakingTimer !== null) clearInterval(this.speakingTimer);
    this.speakingTimer = null;
    this.speaking?.close();
    this.speaking = null;
    for (const timer of this.retryTimers) clearTimeout(timer);
    this.retryTimers.clear();
    this.gate.open();
    this.state = { ...this.state, localStream: null, mySpeaking: false };
  }

  private reset(): void {
    this.people.clear();
    this.sessionOwner.clear();
    this.midOwner.clear();
    this.orphans.clear();
    this.waitingFor = null;
    this.state = {
      ...this.state,
      meeting: null,
      pending: [],
      error: null,
      errorReason: null,
      endReason: null,
      isHost: false,
      startedAt: null,
      micOn: true,
      camOn: true,
    };
  }

  // --- plumbing ---------------------------------------------------------------

  private rpc<M extends RpcMethodName>(method: M, params: RpcParams<M>): Promise<RpcResult<M>> {
    if (this.link === null) return Promise.reject(new Error("the meeting has no real-time link"));
    return this.link.rpc(method, params);
  }

  private publish(fields: Partial<MeetingState>): void {
    this.state = { ...this.state, ...fields, people: [...this.people.values()] };
    for (const listener of [...this.listeners]) listener(this.state);
  }
}

export const meetingManager = new MeetingManager();
