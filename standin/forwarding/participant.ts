// One participant's connection to the forwarding unit: the tracks they
// publish and the tracks of others they pull, all on one peer connection.
// Work on the connection runs one task at a time, since every offer and
// answer depends on the state the previous one left.
import type { RTCPeerConnection, RTCRtpSender, RTCRtpTransceiver } from "werift";
import type { Uuid } from "../records.ts";
import type { ForwardedSource } from "./source.ts";

/** A track of another participant sent to this one. */
export interface Pull {
  sessionId: string;
  trackName: string;
  transceiver: RTCRtpTransceiver;
  source: ForwardedSource;
  stopKeyFrameRelay: () => void;
}

export class Participant {
  readonly userId: Uuid;
  readonly sessionId: string;
  readonly pc: RTCPeerConnection;
  /** Published tracks by track name. */
  readonly published = new Map<string, ForwardedSource>();
  /** Published tracks by their section's mid in the participant's connection. */
  readonly publishedMids = new Map<string, ForwardedSource>();
  /** Pulled tracks by "session/track name". */
  readonly pulls = new Map<string, Pull>();
  /** Pulls in the offer that waits for the participant's answer. */
  awaitingAnswer: Pull[] = [];
  closed = false;
  private chain: Promise<unknown> = Promise.resolve();

  constructor(userId: Uuid, sessionId: string, pc: RTCPeerConnection) {
    this.userId = userId;
    this.sessionId = sessionId;
    this.pc = pc;
  }

  /** Runs the task after every task queued before it has settled. */
  run<T>(task: () => Promise<T>): Promise<T> {
    const next = this.chain.then(task, task);
    this.chain = next.catch(() => undefined);
    return next;
  }

  bindPull(sessionId: string, source: ForwardedSource, transceiver: RTCRtpTransceiver): Pull {
    const sender: RTCRtpSender = transceiver.sender;
    source.addSink(sender);
    // A subscriber's own key-frame request goes on to the publisher.
    const { unSubscribe } = sender.onPictureLossIndication.subscribe(() => source.requestKeyFrame());
    const pull: Pull = { sessionId, trackName: source.trackName, transceiver, source, stopKeyFrameRelay: unSubscribe };
    this.pulls.set(pullKey(sessionId, source.trackName), pull);
    return pull;
  }

  /** Drops every pull whose publisher session is gone. */
  dropPullsOf(sessionId: string): void {
    for (const [key, pull] of this.pulls) {
      if (pull.sessionId !== sessionId) continue;
      pull.source.removeSink(pull.transceiver.sender);
      pull.stopKeyFrameRelay();
      this.pulls.delete(key);
    }
    this.awaitingAnswer = this.awaitingAnswer.filter((pull) => pull.sessionId !== sessionId);
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    for (const source of this.published.values()) source.detach();
    for (const pull of this.pulls.values()) {
      pull.source.removeSink(pull.transceiver.sender);
      pull.stopKeyFrameRelay();
    }
    this.pulls.clear();
    this.awaitingAnswer = [];
    this.pc.close().catch((error: unknown) => console.warn("[forwarding] close", error));
  }
}

export function pullKey(sessionId: string, trackName: string): string {
  return `${sessionId}/${trackName}`;
}
