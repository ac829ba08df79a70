// The forwarding unit's side of every participant's connection: one bundled
// transport with multiplexed RTCP, Opus and VP8 only, so that whatever a
// publisher sends can go to every subscriber as it stands.
import { RTCPeerConnection, useNACK, useOPUS, usePLI, useSdesMid, useVP8 } from "werift";

export function forwardingPeerConnection(): RTCPeerConnection {
  return new RTCPeerConnection({
    bundlePolicy: "max-bundle",
    // One bundle shares its payload types across sections: the numbers the
    // program's engine and browsers give Opus and VP8 in their own offers, so
    // that a renegotiation that adds forwarded sections never gives one
    // number to both.
    codecs: {
      audio: [useOPUS({ payloadType: 111 })],
      // No retransmission stream: a forwarded packet keeps one payload type.
      video: [useVP8({ payloadType: 96, rtcpFeedback: [useNACK(), usePLI()] })],
    },
    headerExtensions: { audio: [useSdesMid()], video: [useSdesMid()] },
    // Host candidates only; loopback too, for browsers allowed to use it (the
    // library leaves loopback out by itself).
    iceServers: [],
    iceAdditionalHostAddresses: ["127.0.0.1"],
    iceUseIpv6: false,
  });
}
