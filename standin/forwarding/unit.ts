// The meeting forwarding unit: per meeting, one connection per participant
// carrying what they publish in and what they pull from others out. It knows
// nothing of who may be in a meeting; the meeting methods ask that first.
import { randomUUID } from "node:crypto";
import type { RTCRtpTransceiver, RTCTrackEvent } from "werift";
import { RpcFault } from "../api/rpc/core.ts";
import type { Uuid } from "../records.ts";
import type { MeetingMediaPort } from "../world/meetings.ts";
import { alignWithBundle } from "./bundleAlign.ts";
import { Participant, pullKey } from "./participant.ts";
import type { Pull } from "./participant.ts";
import { forwardingPeerConnection } from "./peerConfig.ts";
import { PullFaults } from "./pullFaults.ts";
import { ForwardedSource } from "./source.ts";
import type { TrackKind } from "./source.ts";

/** A track named in a publish, by its media section in the publisher's offer. */
export interface PublishedTrack {
  mid: string;
  trackName: string;
}

export interface PullRequest {
  sessionId: string;
  trackName: string;
}

export interface PullAnswer {
  tracks: { mid: string; session_id: string; track_name: string }[];
  failed: { session_id: string; track_name: string; error_code: string }[];
  requires_renegotiation: boolean;
  sdp?: string;
}

/** What a test may see of one participant's forwarding. */
export interface ForwardingView {
  userId: Uuid;
  sessionId: string;
  connectionState: string;
  published: { trackName: string; kind: TrackKind; packetsReceived: number; subscribers: number }[];
  pulled: { mid: string | null; sessionId: string; trackName: string }[];
}

export const NOT_FOUND_TRACK = "not_found_track_error";

/** The kind each track name must be published as. */
const TRACK_KINDS: Record<string, TrackKind> = { mic: "audio", cam: "video" };

function badSdp(error: unknown): RpcFault {
  return new RpcFault(400, `unusable sdp: ${error instanceof Error ? error.message : String(error)}`, "invalid_params");
}

function gone(): RpcFault {
  return new RpcFault(409, "the participant's media has ended", "media_ended");
}

export class ForwardingUnit implements MeetingMediaPort {
  readonly pullFaults = new PullFaults();
  private readonly rooms = new Map<Uuid, Map<Uuid, Participant>>();

  /**
   * Takes a publisher's offer and answers it. A participant who publishes
   * again replaces their earlier connection and everything it carried.
   */
  async publish(
    meetingId: Uuid,
    userId: Uuid,
    offerSdp: string,
    tracks: PublishedTrack[],
  ): Promise<{ sessionId: string; sdp: string }> {
    const room = this.roomOf(meetingId);
    const earlier = room.get(userId);
    if (earlier !== undefined) this.drop(meetingId, earlier);
    const participant = new Participant(userId, randomUUID(), forwardingPeerConnection());
    room.set(userId, participant);
    const { pc } = participant;
    const sourcesByMid = participant.publishedMids;
    pc.ontrack = (event: RTCTrackEvent) => {
      const mid = event.transceiver.mid;
      if (mid !== null) sourcesByMid.get(mid)?.attach(event.track, event.receiver);
    };
    return participant.run(async () => {
      try {
        await pc.setRemoteDescription({ type: "offer", sdp: offerSdp });
      } catch (error) {
        this.drop(meetingId, participant);
        throw badSdp(error);
      }
      const transceivers = pc.getTransceivers();
      for (const track of tracks) {
        const transceiver = transceivers.find((candidate) => candidate.mid === track.mid);
        const kind = TRACK_KINDS[track.trackName];
        if (transceiver === undefined || kind === undefined || transceiver.kind !== kind) {
          this.drop(meetingId, participant);
          throw new RpcFault(400, `no ${kind ?? "usable"} media section "${track.mid}" in the offer`, "invalid_params");
        }
        const source = new ForwardedSource(kind, track.trackName, pc);
        participant.published.set(track.trackName, source);
        sourcesByMid.set(track.mid, source);
        attachEarlyTrack(transceiver, source);
      }
      for (const transceiver of transceivers) {
        transceiver.setDirection(sourcesByMid.has(transceiver.mid ?? "") ? "recvonly" : "inactive");
      }
      let sdp: string;
      try {
        await pc.setLocalDescription(await pc.createAnswer());
        sdp = pc.localDescription?.sdp ?? "";
      } catch (error) {
        this.drop(meetingId, participant);
        throw badSdp(error);
      }
      if (participant.closed) throw gone();
      return { sessionId: participant.sessionId, sdp };
    });
  }

  /**
   * Sends the requested tracks of other participants to this one: new ones
   * on new send-only media sections, offered to the participant for an
   * answer. Tracks already sent are answered with their section again.
   */
  async pull(meetingId: Uuid, userId: Uuid, requests: PullRequest[]): Promise<PullAnswer> {
    const room = this.roomOf(meetingId);
    const participant = room.get(userId);
    if (participant === undefined) throw new RpcFault(409, "publish before pulling", "not_published");
    const faultOf = this.pullFaults.takeFor(userId);
    return participant.run(async () => {
      if (participant.closed) throw gone();
      const answer: PullAnswer = { tracks: [], failed: [], requires_renegotiation: false };
      const bound: Pull[] = [];
      const answered: Pull[] = [];
      for (const request of requests) {
        const failure = faultOf?.(request.trackName) ?? null;
        const source = failure === null ? this.sourceOf(room, participant, request) : undefined;
        if (source === undefined) {
          answer.failed.push({
            session_id: request.sessionId,
            track_name: request.trackName,
            error_code: failure ?? NOT_FOUND_TRACK,
          });
          continue;
        }
        const known = participant.pulls.get(pullKey(request.sessionId, request.trackName));
        if (known !== undefined) {
          answered.push(known);
          continue;
        }
        const transceiver = participant.pc.addTransceiver(source.kind, { direction: "sendonly" });
        alignWithBundle(participant.pc, transceiver);
        const pull = participant.bindPull(request.sessionId, source, transceiver);
        bound.push(pull);
        answered.push(pull);
      }
      // An offer the participant never answered is offered again with the rest.
      if (bound.length > 0 || participant.pc.signalingState === "have-local-offer") {
        await connected(participant);
        if (participant.closed) throw gone();
        try {
          await participant.pc.setLocalDescription(await participant.pc.createOffer());
        } catch (error) {
          throw participant.closed ? gone() : new RpcFault(500, `renegotiation offer failed: ${String(error)}`);
        }
        if (participant.closed) throw gone();
        participant.awaitingAnswer = [...participant.awaitingAnswer, ...bound];
        answer.requires_renegotiation = true;
        answer.sdp = participant.pc.localDescription?.sdp ?? "";
      }
      for (const pull of answered) {
        const mid = pull.transceiver.mid;
        if (mid !== null) answer.tracks.push({ mid, session_id: pull.sessionId, track_name: pull.trackName });
      }
      return answer;
    });
  }

  /** Applies the participant's answer to the last renegotiation offer. */
  async renegotiate(meetingId: Uuid, userId: Uuid, answerSdp: string): Promise<void> {
    const participant = this.rooms.get(meetingId)?.get(userId);
    if (participant === undefined) throw new RpcFault(409, "publish before renegotiating", "not_published");
    await participant.run(async () => {
      if (participant.closed) throw gone();
      if (participant.pc.signalingState !== "have-local-offer")
        throw new RpcFault(409, "no offer waits for an answer", "no_renegotiation");
      try {
        await participant.pc.setRemoteDescription({ type: "answer", sdp: answerSdp });
      } catch (error) {
        throw badSdp(error);
      }
      // An offer may leave a section's stream unnamed (no a=ssrc, as the
      // program's engine does when its encoder has not started yet); the
      // library then binds the stream only once an answer names it.
      for (const transceiver of participant.pc.getTransceivers()) {
        const source = participant.publishedMids.get(transceiver.mid ?? "");
        if (source !== undefined) attachLatestTrack(transceiver, source);
      }
      // A new subscriber cannot decode until the next key frame.
      for (const pull of participant.awaitingAnswer) pull.source.requestKeyFrame();
      participant.awaitingAnswer = [];
    });
  }

  participantLeft(meetingId: Uuid, userId: Uuid): void {
    const participant = this.rooms.get(meetingId)?.get(userId);
    if (participant !== undefined) this.drop(meetingId, participant);
  }

  meetingEnded(meetingId: Uuid): void {
    const room = this.rooms.get(meetingId);
    if (room === undefined) return;
    for (const participant of [...room.values()]) this.drop(meetingId, participant);
    this.rooms.delete(meetingId);
  }

  /** Ends one participant's media as a failing unit would; answers whether they had any. */
  cut(meetingId: Uuid, userId: Uuid): boolean {
    const participant = this.rooms.get(meetingId)?.get(userId);
    if (participant === undefined) return false;
    this.drop(meetingId, participant);
    return true;
  }

  /** The publisher session a participant has now, if any. */
  sessionOf(meetingId: Uuid, userId: Uuid): string | undefined {
    const participant = this.rooms.get(meetingId)?.get(userId);
    return participant === undefined || participant.closed ? undefined : participant.sessionId;
  }

  view(meetingId: Uuid): ForwardingView[] {
    return [...(this.rooms.get(meetingId)?.values() ?? [])].map((participant) => ({
      userId: participant.userId,
      sessionId: participant.sessionId,
      connectionState: participant.pc.connectionState,
      published: [...participant.published.values()].map((source) => ({
        trackName: source.trackName,
        kind: source.kind,
        packetsReceived: source.received,
        subscribers: source.sinkCount,
      })),
      pulled: [...participant.pulls.values()].map((pull) => ({
        mid: pull.transceiver.mid,
        sessionId: pull.sessionId,
        trackName: pull.trackName,
      })),
    }));
  }

  close(): void {
    for (const meetingId of [...this.rooms.keys()]) this.meetingEnded(meetingId);
  }

  private roomOf(meetingId: Uuid): Map<Uuid, Participant> {
    let room = this.rooms.get(meetingId);
    if (room === undefined) {
      room = new Map();
      this.rooms.set(meetingId, room);
    }
    return room;
  }

  private sourceOf(
    room: Map<Uuid, Participant>,
    puller: Participant,
    request: PullRequest,
  ): ForwardedSource | undefined {
    for (const publisher of room.values()) {
      if (publisher === puller || publisher.closed || publisher.sessionId !== request.sessionId) continue;
      return publisher.published.get(request.trackName);
    }
    return undefined;
  }

  private drop(meetingId: Uuid, participant: Participant): void {
    const room = this.rooms.get(meetingId);
    if (room?.get(participant.userId) === participant) room.delete(participant.userId);
    for (const other of room?.values() ?? []) other.dropPullsOf(participant.sessionId);
    participant.close();
  }
}

/** How long a renegotiation waits for the connection it changes to come up. */
const CONNECT_WAIT_MS = 10_000;

/**
 * Waits until the participant's connection is up (or failed, closed, or
 * slow beyond the wait): an engine that takes a new offer while its first
 * connectivity checks run can lose the connection altogether.
 */
function connected(participant: Participant): Promise<void> {
  const { pc } = participant;
  const settled = () => participant.closed || ["connected", "failed", "closed"].includes(pc.connectionState);
  if (settled()) return Promise.resolve();
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      unSubscribe();
      resolve();
    };
    const timer = setTimeout(done, CONNECT_WAIT_MS);
    const { unSubscribe } = pc.connectionStateChange.subscribe(() => {
      if (settled()) done();
    });
  });
}

/** The newest stream the library bound to a published section, when the source does not have it yet. */
function attachLatestTrack(transceiver: RTCRtpTransceiver, source: ForwardedSource): void {
  const latest = transceiver.receiver.tracks.at(-1);
  if (latest !== undefined && !source.isAttachedTo(latest)) source.attach(latest, transceiver.receiver);
}

/** A track the library announced while the offer was applied, before its source existed. */
function attachEarlyTrack(transceiver: RTCRtpTransceiver, source: ForwardedSource): void {
  const track = transceiver.receiver.tracks[0];
  if (track !== undefined) source.attach(track, transceiver.receiver);
}
