// What the open-chat area talks through: the real-time client's calls and
// pushes and the HTTP path, bound once per page at boot.
import type { RealtimeClient } from "../server/realtimeClient";
import type { Fetcher } from "../server/rest";
import type { PushFrame, RpcMethodName, RpcParams, RpcResult } from "../server/rpcCatalogue";

export interface OpenChatLink {
  rpc: RealtimeClient["rpc"];
  onPush(listener: (push: PushFrame) => void): () => void;
  fetch: Fetcher;
}

let link: OpenChatLink | null = null;

export function bindOpenChatLink(next: OpenChatLink): void {
  link = next;
}

function boundLink(): OpenChatLink {
  if (link === null) throw new Error("[OpenChat] used before the server link was bound");
  return link;
}

// Async, so that a missing link is a rejected call like any other failure.
export async function openChatRpc<M extends RpcMethodName>(method: M, params?: RpcParams<M>): Promise<RpcResult<M>> {
  return boundLink().rpc(method, params);
}

export async function openChatFetch(url: string, init?: RequestInit): Promise<Response> {
  return boundLink().fetch(url, init);
}

/** Subscribes to the link's pushes; null when no link is bound yet. */
export function subscribeLinkPushes(listener: (push: PushFrame) => void): (() => void) | null {
  return link === null ? null : link.onPush(listener);
}
