/** The segment buttons' counts and the joined rooms' filter. */
import { beforeAll, describe, expect, it } from "vitest";

import { i18n, initTranslator } from "../appearance/i18n";
import type { OpenChatDM, OpenChatRequest, OpenChatRoom } from "../server/featureRecords";
import { filterJoinedRooms, segmentLabels, type OpenChatSegment } from "./openChatSegments";

const joined = (name: string, unread = 0): OpenChatRoom => ({
  id: `room-${name}`,
  name,
  description: "",
  language: "en",
  avatar_url: null,
  member_count: 2,
  max_members: 100,
  owner: { nickname: "" },
  official: false,
  closed: false,
  is_member: true,
  me: null,
  unread_count: unread,
});

const dm = (unread: number): OpenChatDM => ({
  id: `dm-${unread}-${Math.random()}`,
  peer: { nickname: "Mira", avatar_url: null },
  closed: false,
  origin: { name: "Harbour" },
  unread_count: unread,
  me: null,
});

const request = (id: string): OpenChatRequest => ({
  id,
  from: { nickname: "Oskar", avatar_url: null },
  to: null,
  room: { name: "Harbour" },
});

beforeAll(async () => {
  await initTranslator("en");
});

describe("segment labels", () => {
  const t = (key: string, values?: Record<string, unknown>) => i18n.t(key, values);

  it.each<{
    name: string;
    active: OpenChatSegment;
    rooms: number[];
    requests: number;
    dms: number[];
    expected: [string, string];
  }>([
    { name: "nothing unread", active: "rooms", rooms: [0], requests: 0, dms: [0], expected: ["Rooms", "DM"] },
    {
      name: "two requests and one unread DM",
      active: "rooms",
      rooms: [],
      requests: 2,
      dms: [4, 0],
      expected: ["Rooms", "DM (3)"],
    },
    {
      name: "unread rooms while on rooms",
      active: "rooms",
      rooms: [3, 1, 0],
      requests: 0,
      dms: [],
      expected: ["Rooms", "DM"],
    },
    {
      name: "unread rooms while on DMs",
      active: "dm",
      rooms: [3, 1, 0],
      requests: 1,
      dms: [],
      expected: ["Rooms 2", "DM (1)"],
    },
  ])("$name", ({ active, rooms, requests, dms, expected }) => {
    const labels = segmentLabels(t, active, {
      rooms: rooms.map((unread, index) => joined(`r${index}`, unread)),
      requests: Array.from({ length: requests }, (_, index) => request(`q${index}`)),
      dms: dms.map(dm),
    });
    expect([labels.rooms, labels.dm]).toEqual(expected);
  });
});

describe("joined rooms filtered by the search text", () => {
  const rooms = [joined("Harbour Lounge"), joined("Night Owls"), joined("harbour walks")];
  it.each([
    { text: "", expected: ["Harbour Lounge", "Night Owls", "harbour walks"] },
    { text: "  HARBOUR ", expected: ["Harbour Lounge", "harbour walks"] },
    { text: "owl", expected: ["Night Owls"] },
    { text: "zebra", expected: [] },
  ])("'$text'", ({ text, expected }) => {
    expect(filterJoinedRooms(rooms, text).map((entry) => entry.name)).toEqual(expected);
  });
});
