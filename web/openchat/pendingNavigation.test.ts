/** Opening the room, DM or requests a notification names, each flag once. */
import { describe, expect, it } from "vitest";

import type { OpenChatDM, OpenChatRoom } from "../server/featureRecords";
import { pendingRoomTarget, takePendingNavigation, type PendingStore } from "./pendingNavigation";

const room = { id: "room-1" } as OpenChatRoom;
const dm = { id: "dm-1" } as OpenChatDM;

interface Lists {
  rooms: OpenChatRoom[];
  dms: OpenChatDM[];
}

/** A store whose refresh brings `afterRefresh`; `events` records what was called. */
function fakeStore(pending: { roomId?: string; requests?: boolean }, lists: Lists, afterRefresh: Lists = lists) {
  const events: string[] = [];
  let state = {
    ...lists,
    pendingRoomId: pending.roomId ?? null,
    pendingRequests: pending.requests ?? false,
  };
  const store: PendingStore = {
    getState: () => state,
    refresh: () => {
      events.push("refresh");
      state = { ...state, ...afterRefresh };
      return Promise.resolve();
    },
    setPendingRoom: (id) => {
      events.push("clear room");
      state = { ...state, pendingRoomId: id };
    },
    setPendingRequests: (flag) => {
      events.push("clear requests");
      state = { ...state, pendingRequests: flag };
    },
  };
  return { store, events };
}

describe("where a pending id opens", () => {
  it.each([
    { id: "room-1", expected: { segment: null, selection: { kind: "room", id: "room-1" } } },
    { id: "dm-1", expected: { segment: "dm", selection: { kind: "dm", id: "dm-1" } } },
    { id: "other", expected: { segment: null, selection: { kind: "preview", id: "other" } } },
  ])("$id", ({ id, expected }) => {
    expect(pendingRoomTarget({ rooms: [room], dms: [dm] }, id)).toEqual(expected);
  });
});

describe("taking the pending navigation", () => {
  it("refreshes first for a DM the store does not know yet, then opens it in the DM segment", async () => {
    const { store, events } = fakeStore({ roomId: "dm-1" }, { rooms: [room], dms: [] }, { rooms: [room], dms: [dm] });
    expect(await takePendingNavigation(store)).toEqual({ segment: "dm", selection: { kind: "dm", id: "dm-1" } });
    expect(events).toEqual(["clear room", "refresh"]);
  });

  it.each([
    {
      name: "a known room: no refresh",
      pending: { roomId: "room-1" },
      target: { segment: null, selection: { kind: "room", id: "room-1" } },
      events: ["clear room"],
    },
    {
      name: "the requests",
      pending: { requests: true },
      target: { segment: "dm", selection: null },
      events: ["clear requests"],
    },
    {
      name: "the requests and a room: the DM segment stays",
      pending: { requests: true, roomId: "room-1" },
      target: { segment: "dm", selection: { kind: "room", id: "room-1" } },
      events: ["clear requests", "clear room"],
    },
  ])("$name", async ({ pending, target, events }) => {
    const fake = fakeStore(pending, { rooms: [room], dms: [dm] });
    expect(await takePendingNavigation(fake.store)).toEqual(target);
    expect(fake.events).toEqual(events);
  });

  it("takes each flag once: a second look finds nothing", async () => {
    const { store } = fakeStore({ roomId: "room-1", requests: true }, { rooms: [room], dms: [] });
    await takePendingNavigation(store);
    expect(await takePendingNavigation(store)).toBeNull();
  });
});
