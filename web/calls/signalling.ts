// The call signalling on the wire: the frames this client sends over the
// real-time link, the candidate text inside `call.ice`, and reading the
// fields of the "call." pushes, which come from a server that is not ours.
import type { RealtimeClient } from "../server/realtimeClient";
import type { SignalPayloads, SignalType } from "../server/rpcCatalogue";

export type SignalLink = Pick<RealtimeClient, "send">;

/** Fire-and-forget: a frame sent while the link is down is lost. */
export function sendSignal<T extends SignalType>(link: SignalLink, type: T, payload: SignalPayloads[T]): void {
  // The mapped frame type cannot be narrowed from a generic key.
  link.send({ ns: "push", type, payload } as Parameters<SignalLink["send"]>[0]);
}

export interface CandidateInit {
  candidate: string;
  sdpMid: string;
  sdpMLineIndex: number;
}

/** The `candidate` text of `call.ice`: its three keys in this order. */
export function candidateText(candidate: {
  candidate: string;
  sdpMid?: string | null;
  sdpMLineIndex?: number | null;
}): string {
  return JSON.stringify({
    sdpMid: candidate.sdpMid ?? "",
    sdpMLineIndex: candidate.sdpMLineIndex ?? 0,
    candidate: candidate.candidate,
  });
}

/** The candidate a `call.ice` text carries; an Error for text that is not one. */
export function parseCandidateText(text: unknown): CandidateInit | Error {
  if (typeof text !== "string") return new TypeError("the candidate is not a text");
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    return error instanceof Error ? error : new SyntaxError(String(error));
  }
  if (typeof parsed !== "object" || parsed === null) return new TypeError("the candidate is not an object");
  const source = parsed as Record<string, unknown>;
  if (typeof source.candidate !== "string") return new TypeError("the candidate has no candidate line");
  const mid = source.sdpMid;
  const index = source.sdpMLineIndex;
  return {
    candidate: source.candidate,
    sdpMid: typeof mid === "string" ? mid : "",
    sdpMLineIndex: typeof index === "number" && Number.isInteger(index) && index >= 0 ? index : 0,
  };
}

/** A push field that must be a non-empty text; null otherwise. */
export function textField(payload: Record<string, unknown>, name: string): string | null {
  const value = payload[name];
  return typeof value === "string" && value !== "" ? value : null;
}
