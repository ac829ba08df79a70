// New send-only sections join a bundle the participant's own offer already
// numbered: each payload type and header-extension id must mean the same in
// every section of it, or a receiver that maps payload types per transport
// decodes one stream as another. So a forwarded track takes the numbers the
// participant chose for the same codec and extension (per kind, as some
// clients number extensions per kind), and a codec they never offered takes a
// number nobody uses.
import {
  cloneCodecParameters,
  RTCRtpHeaderExtensionParameters,
  useNACK,
  useOPUS,
  usePLI,
  useSdesMid,
  useVP8,
} from "werift";
import type { RTCPeerConnection, RTCRtpCodecParameters, RTCRtpTransceiver } from "werift";

const DYNAMIC_TYPES = { first: 96, last: 127 };
const MID_URI = useSdesMid().uri;

function sameCodec(a: RTCRtpCodecParameters, b: RTCRtpCodecParameters): boolean {
  return a.mimeType.toLowerCase() === b.mimeType.toLowerCase() && a.clockRate === b.clockRate;
}

export function alignWithBundle(pc: RTCPeerConnection, added: RTCRtpTransceiver): void {
  const others = pc.getTransceivers().filter((transceiver) => transceiver !== added);
  const wanted = added.kind === "audio" ? useOPUS() : useVP8({ rtcpFeedback: [useNACK(), usePLI()] });
  const inUse = others.flatMap((transceiver) => transceiver.codecs);
  const same = inUse.find((codec) => sameCodec(codec, wanted));
  const taken = new Set(inUse.map((codec) => codec.payloadType));
  let payloadType = same?.payloadType;
  for (let type = DYNAMIC_TYPES.first; payloadType === undefined && type <= DYNAMIC_TYPES.last; type++) {
    if (!taken.has(type)) payloadType = type;
  }
  if (payloadType === undefined) return; // every number taken: leave it to the library
  // The codec as negotiated, written alike (channels and parameters too), or ours on a free number.
  const codec = same === undefined ? wanted : cloneCodecParameters(same);
  codec.payloadType = payloadType;
  added.codecs = [codec];

  const extensions = others.flatMap((transceiver) => transceiver.headerExtensions);
  const sameKind = others
    .filter((transceiver) => transceiver.kind === added.kind)
    .flatMap((transceiver) => transceiver.headerExtensions);
  const midId = [...sameKind, ...extensions].find((extension) => extension.uri === MID_URI)?.id;
  const usedIds = new Set(extensions.map((extension) => extension.id));
  let id = midId;
  for (let candidate = 1; id === undefined && candidate <= 14; candidate++) {
    if (!usedIds.has(candidate)) id = candidate;
  }
  if (id !== undefined) added.headerExtensions = [new RTCRtpHeaderExtensionParameters({ id, uri: MID_URI })];
}
