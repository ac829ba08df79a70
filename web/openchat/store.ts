// The user's own open-chat rooms, DMs and requests, the status and consent
// flags, and the operations over the open-chat server methods. One store per
// page; screens subscribe through `useOpenChatStore`.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the store's owner */
import type { RealtimeClient } from "../server/realtimeClient";
import type { Fetcher } from "../server/rest";
import type { OpenChatBlock, OpenChatRelation, OpenChatRoom, OpenChatRoomInfo } from "../server/featureRecords";
import type { PushFrame } from "../server/rpcCatalogue";
import type { OpenChatReportTarget, OpenChatState } from "./types";

/** What the store talks through; bound once per page at boot. */
export interface OpenChatLink {
  rpc: RealtimeClient["rpc"];
  onPush(listener: (push: PushFrame) => void): () => void;
  fetch: Fetcher;
}

const notBuilt = (): never => {
  throw new Error("open chat store: not built yet");
};

export function bindOpenChatLink(_link: OpenChatLink): void {}

export const openChatStore = {
  reset(): void {},
  setPendingRoom(_id: string | null): void {},
  setPendingRequests(_flag: boolean): void {},
  loadStatus: (): Promise<void> => Promise.resolve(),
  agree: (): Promise<void> => notBuilt(),
  refresh: (): Promise<void> => Promise.resolve(),
  browse: (_query: string, _offset: number, _limit = 30): Promise<{ rooms: OpenChatRoom[]; hasMore: boolean }> =>
    notBuilt(),
  roomInfo: (_roomId: string): Promise<OpenChatRoomInfo> => notBuilt(),
  join: (_roomId: string, _nickname: string): Promise<void> => notBuilt(),
  createRoom: (_name: string, _description: string, _language: string, _nickname: string): Promise<string> =>
    notBuilt(),
  attachMyPhoto: (_roomId: string, _nickname: string, _blob: Blob): Promise<void> => Promise.resolve(),
  attachRoomPhoto: (
    _roomId: string,
    _name: string,
    _description: string,
    _language: string,
    _blob: Blob,
  ): Promise<void> => Promise.resolve(),
  sendRequest: (_roomId: string, _memberId: string): Promise<void> => notBuilt(),
  relation: (_roomId: string, _memberId: string): Promise<OpenChatRelation> =>
    Promise.resolve({ state: "none", dm_id: "", request_id: "" }),
  /** The new DM's id, or null. */
  respond: (_requestId: string, _accept: boolean): Promise<string | null> => notBuilt(),
  setRequestsOff: (_off: boolean): Promise<void> => Promise.resolve(),
  alreadyReported: (_target: OpenChatReportTarget): Promise<boolean> => Promise.resolve(false),
  /** True when the report was a repeat. */
  report: (_target: OpenChatReportTarget, _reason: string, _detail = ""): Promise<boolean> => notBuilt(),
  blockList: (): Promise<OpenChatBlock[]> => Promise.resolve([]),
  unblock: (_blockId: string): Promise<boolean> => Promise.resolve(false),
};

export type OpenChatStore = typeof openChatStore;

const INITIAL: OpenChatState = {
  status: null,
  unavailable: false,
  rooms: [],
  dms: [],
  requests: [],
  sentRequests: [],
  pendingRoomId: null,
  pendingRequests: false,
};

export function getOpenChatState(): OpenChatState {
  return INITIAL;
}

export function useOpenChatStore(): OpenChatState {
  return INITIAL;
}

export function readOpenChatNewFlag(): boolean {
  return false;
}

/** Subscribes once per page to the open-chat pushes. */
export function startOpenChatPush(): void {}

/** Every "open_chat." push, with its payload ({} when absent); answers the unsubscribe. */
export function onOpenChatPush(_listener: (type: string, payload: Record<string, unknown>) => void): () => void {
  return () => {};
}
