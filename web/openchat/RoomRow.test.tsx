// @vitest-environment happy-dom
/** What a room row shows for a joined room and for one found by browsing. */
import { afterEach, beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { AppContextProvider, createAppContext } from "../app";
import type { OpenChatRoom } from "../server/featureRecords";
import { fakeServices } from "../widgets/testing/fakeServices";
import { cleanup, render } from "../widgets/testing/render";
import { RoomRow } from "./RoomRow";

const HARBOUR: OpenChatRoom = {
  id: "room-1",
  name: "Harbour Lounge",
  description: "Boats and tides",
  language: "en",
  avatar_url: null,
  member_count: 12,
  max_members: 100,
  owner: { nickname: "Skipper" },
  official: false,
  closed: false,
  is_member: false,
  me: null,
  unread_count: 3,
};

beforeAll(() => initTranslator("en"));
afterEach(cleanup);

function shown(room: OpenChatRoom, joined: boolean) {
  render(
    <AppContextProvider value={createAppContext(fakeServices())}>
      <RoomRow room={room} joined={joined} selected={false} onClick={() => {}} />
    </AppContextProvider>,
  );
  const text = (selector: string) => [...document.querySelectorAll(selector)].map((node) => node.textContent);
  return {
    tags: text(".oc-tag"),
    lines: text(".oc-row-line"),
    meta: text(".oc-row-meta"),
    unread: text(".oc-unread"),
  };
}

describe("RoomRow", () => {
  it.each([
    {
      name: "browsed: the description, no unread badge",
      room: HARBOUR,
      joined: false,
      expected: { tags: [], lines: ["Boats and tides"], meta: ["English12/100 members · Owner Skipper"], unread: [] },
    },
    {
      name: "joined: no description, the unread count",
      room: HARBOUR,
      joined: true,
      expected: { tags: [], lines: [], meta: ["English12/100 members · Owner Skipper"], unread: ["3"] },
    },
    {
      name: "official and closed, owner unknown, nothing unread",
      room: { ...HARBOUR, official: true, closed: true, owner: { nickname: "" }, unread_count: 0 },
      joined: true,
      expected: { tags: ["Official", "Closed"], lines: [], meta: ["English12/100 members"], unread: [] },
    },
  ])("$name", ({ room, joined, expected }) => {
    expect(shown(room, joined)).toEqual(expected);
  });
});
