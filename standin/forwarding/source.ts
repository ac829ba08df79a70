// One published track on the forwarding unit: the RTP its publisher sends,
// copied to every subscriber's sender bound to it, and key-frame requests
// passed back to the publisher.
import { PictureLossIndication, RtcpPayloadSpecificFeedback } from "werift";
import type { MediaStreamTrack, RTCPeerConnection, RTCRtpReceiver, RTCRtpSender, RtpPacket } from "werift";

export type TrackKind = "audio" | "video";

export class ForwardedSource {
  readonly kind: TrackKind;
  readonly trackName: string;
  /** Packets received from the publisher. */
  received = 0;
  private readonly sinks = new Set<RTCRtpSender>();
  private track: MediaStreamTrack | null = null;
  private receiver: RTCRtpReceiver | null = null;
  private readonly publisher: RTCPeerConnection;
  private keyFrameWanted = false;
  private unsubscribe: (() => void) | null = null;

  constructor(kind: TrackKind, trackName: string, publisher: RTCPeerConnection) {
    this.kind = kind;
    this.publisher = publisher;
    this.trackName = trackName;
  }

  /** The publisher's incoming track; packets flow to the sinks from now on. */
  attach(track: MediaStreamTrack, receiver: RTCRtpReceiver): void {
    this.unsubscribe?.();
    this.track = track;
    this.receiver = receiver;
    this.unsubscribe = track.onReceiveRtp.subscribe((packet) => this.forward(packet)).unSubscribe;
  }

  isAttachedTo(track: MediaStreamTrack): boolean {
    return this.track === track;
  }

  addSink(sender: RTCRtpSender): void {
    this.sinks.add(sender);
  }

  removeSink(sender: RTCRtpSender): void {
    this.sinks.delete(sender);
  }

  get sinkCount(): number {
    return this.sinks.size;
  }

  /**
   * Asks the publisher for a key frame (video only). Until the publisher's
   * connection is up and its first packet names its stream, the request
   * waits and goes out with the next packet.
   */
  requestKeyFrame(): void {
    if (this.kind !== "video") return;
    this.keyFrameWanted = true;
    this.sendKeyFrameRequest();
  }

  private sendKeyFrameRequest(): void {
    const ssrc = this.track?.ssrc;
    if (this.receiver === null || ssrc === undefined) return;
    // Sent on the connection's transport: a bundled section's receiver may
    // hold a transport of its own that never connects.
    const transport = this.publisher.dtlsTransports.find((candidate) => candidate.state === "connected");
    if (transport === undefined) return;
    this.keyFrameWanted = false;
    const request = new RtcpPayloadSpecificFeedback({
      feedback: new PictureLossIndication({ senderSsrc: this.receiver.rtcpSsrc, mediaSsrc: ssrc }),
    });
    transport.sendRtcp([request]).catch((error: unknown) => console.warn("[forwarding] key-frame request", error));
  }

  /** Stops forwarding; the publisher is gone. */
  detach(): void {
    this.unsubscribe?.();
    this.unsubscribe = null;
    this.track = null;
    this.receiver = null;
    this.sinks.clear();
  }

  private forward(packet: RtpPacket): void {
    this.received += 1;
    if (this.keyFrameWanted) this.sendKeyFrameRequest();
    if (this.sinks.size === 0) return;
    // The publisher's header extensions are numbered for its own connection;
    // each sender writes its own. Senders copy the packet before changing it.
    const copy = packet.clone();
    copy.header.extensions = [];
    copy.header.extension = false;
    for (const sink of this.sinks) {
      sink.sendRtp(copy).catch((error: unknown) => console.warn("[forwarding] send", error));
    }
  }
}
