// Where a room, DM or the requests named by a notification open in the
// tab. Each flag is taken from the store exactly once. The store may not
// know the room yet (a DM accepted a moment ago): the lists are refreshed
// first, and the choice is made from the state after that refresh.
import type { OpenChatSegment } from "./openChatSegments";
import type { OpenChatSelection, OpenChatState } from "./types";

export interface PendingTarget {
  /** The segment to switch to; none keeps the current one. */
  segment: OpenChatSegment | null;
  selection: OpenChatSelection | null;
}

type PendingState = Pick<OpenChatState, "rooms" | "dms" | "pendingRoomId" | "pendingRequests">;

export interface PendingStore {
  getState: () => PendingState;
  refresh: () => Promise<void>;
  setPendingRoom: (id: null) => void;
  setPendingRequests: (flag: false) => void;
}

function isKnownEntry(state: PendingState, id: string): boolean {
  return state.rooms.some((room) => room.id === id) || state.dms.some((dm) => dm.id === id);
}

/** A joined room opens as a room, a DM in the DM segment, anything else as a preview. */
export function pendingRoomTarget(state: Pick<OpenChatState, "rooms" | "dms">, id: string): PendingTarget {
  if (state.rooms.some((room) => room.id === id)) return { segment: null, selection: { kind: "room", id } };
  if (state.dms.some((dm) => dm.id === id)) return { segment: "dm", selection: { kind: "dm", id } };
  return { segment: null, selection: { kind: "preview", id } };
}

/** Clears the flags that are set and answers where to go; null when none was set. */
export async function takePendingNavigation(store: PendingStore): Promise<PendingTarget | null> {
  const { pendingRequests, pendingRoomId } = store.getState();
  if (!pendingRequests && pendingRoomId === null) return null;
  if (pendingRequests) store.setPendingRequests(false);
  if (pendingRoomId !== null) store.setPendingRoom(null);
  const requests: PendingTarget = { segment: pendingRequests ? "dm" : null, selection: null };
  if (pendingRoomId === null) return requests;
  if (!isKnownEntry(store.getState(), pendingRoomId)) await store.refresh();
  const room = pendingRoomTarget(store.getState(), pendingRoomId);
  return { segment: room.segment ?? requests.segment, selection: room.selection };
}
