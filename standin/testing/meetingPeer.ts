// A meeting participant's media for tests: a werift peer connection that
// publishes a microphone and a camera of numbered RTP packets and pulls
// others' tracks, renegotiating as the forwarding unit asks.
import {
  MediaStreamTrack,
  PictureLossIndication,
  RtcpPayloadSpecificFeedback,
  RTCPeerConnection,
  RtpHeader,
  RtpPacket,
  useNACK,
  useOPUS,
  usePLI,
  useSdesMid,
  useVP8,
} from "werift";
import type { RTCRtpTransceiver } from "werift";
import type { TestSocket } from "./socketClient.ts";

export interface PulledEntry {
  mid: string;
  session_id: string;
  track_name: string;
}

export interface PullAnswer {
  tracks?: PulledEntry[];
  failed?: { session_id: string; track_name: string; error_code: string }[];
  requires_renegotiation?: boolean;
  sdp?: string;
}

const TRACK_KINDS = { mic: "audio", cam: "video" } as const;

export class MeetingPeer {
  readonly pc = new RTCPeerConnection({
    bundlePolicy: "max-bundle",
    codecs: { audio: [useOPUS()], video: [useVP8({ rtcpFeedback: [useNACK(), usePLI()] })] },
    headerExtensions: { audio: [useSdesMid()], video: [useSdesMid()] },
    iceServers: [],
    iceAdditionalHostAddresses: ["127.0.0.1"],
    iceUseIpv6: false,
  });
  /** Key-frame requests that reached this peer's camera. */
  keyFrameRequests = 0;
  private readonly socket: TestSocket;
  private readonly meetingId: string;
  private readonly received = new Map<string, Buffer[]>();
  private readonly arrivals: (() => void)[] = [];
  private pump: NodeJS.Timeout | null = null;

  constructor(socket: TestSocket, meetingId: string) {
    this.socket = socket;
    this.meetingId = meetingId;
    this.pc.ontrack = ({ track, transceiver }) => {
      track.onReceiveRtp.subscribe((packet) => {
        const mid = transceiver.mid ?? "";
        this.received.set(mid, [...(this.received.get(mid) ?? []), packet.payload]);
        for (const wake of this.arrivals.splice(0)) wake();
      });
    };
  }

  /**
   * Publishes the named tracks, each sending packets whose payload is
   * "<label>:<track name>:<n>" every 20 ms; answers the session id.
   */
  async publish(label: string, trackNames: ("mic" | "cam")[] = ["mic", "cam"]): Promise<string> {
    const sending: { transceiver: RTCRtpTransceiver; track: MediaStreamTrack; name: string }[] = [];
    for (const name of trackNames) {
      const track = new MediaStreamTrack({ kind: TRACK_KINDS[name] });
      const transceiver = this.pc.addTransceiver(track, { direction: "sendonly" });
      sending.push({ transceiver, track, name });
    }
    await this.pc.setLocalDescription(await this.pc.createOffer());
    const answer = await this.socket.request("meetingPublish", {
      meeting_id: this.meetingId,
      sdp: this.pc.localDescription?.sdp,
      tracks: sending.map(({ transceiver, name }) => ({ mid: transceiver.mid, track_name: name })),
    });
    await this.pc.setRemoteDescription({ type: "answer", sdp: answer.sdp as string });
    // Read off the transport: the library hands a request to whichever of its
    // own streams the request's sender id names, which need not be the camera.
    const camera = sending.find(({ name }) => name === "cam")?.transceiver.sender.ssrc;
    this.pc.dtlsTransports[0]?.onRtcp.subscribe((packet) => {
      const isRequest =
        packet instanceof RtcpPayloadSpecificFeedback && packet.feedback instanceof PictureLossIndication;
      if (isRequest && packet.feedback.mediaSsrc === camera) this.keyFrameRequests += 1;
    });
    let n = 0;
    this.pump = setInterval(() => {
      n += 1;
      for (const { track, name } of sending) {
        const header = new RtpHeader({ sequenceNumber: n & 0xffff, timestamp: n * 960, payloadType: 96, marker: true });
        track.writeRtp(new RtpPacket(header, Buffer.from(`${label}:${name}:${n}`)));
      }
    }, 20);
    return answer.session_id as string;
  }

  /** One pull, with the renegotiation it asks for; answers the pull's answer. */
  async pull(tracks: { session_id: string; track_name: string }[]): Promise<PullAnswer> {
    const answer = (await this.socket.request("meetingPull", { meeting_id: this.meetingId, tracks })) as PullAnswer;
    if (answer.requires_renegotiation === true && answer.sdp !== undefined) {
      await this.pc.setRemoteDescription({ type: "offer", sdp: answer.sdp });
      await this.pc.setLocalDescription(await this.pc.createAnswer());
      await this.socket.request("meetingRenegotiate", {
        meeting_id: this.meetingId,
        sdp: this.pc.localDescription?.sdp,
      });
    }
    return answer;
  }

  /** Waits until a packet whose payload starts with the prefix arrived on the media section. */
  async receivedOn(mid: string, prefix: string): Promise<string> {
    for (;;) {
      const hit = (this.received.get(mid) ?? [])
        .map((payload) => payload.toString())
        .find((text) => text.startsWith(prefix));
      if (hit !== undefined) return hit;
      await new Promise<void>((resolve) => this.arrivals.push(resolve));
    }
  }

  /** Every payload received so far on the media section. */
  payloadsOn(mid: string): string[] {
    return (this.received.get(mid) ?? []).map((payload) => payload.toString());
  }

  async close(): Promise<void> {
    if (this.pump !== null) clearInterval(this.pump);
    await this.pc.close();
  }
}
