// The open-chat rooms every stand-in run starts with. Bob and Carol have
// accepted the rules and are members under nicknames of their own; Alice has
// not accepted yet, so the program starts at the consent screen. Room and
// member ids are fixed so that tests can name them.
import { SEED } from "./seed.ts";
import { addMember, statusOf, storeMessage } from "./openChat.ts";
import type { OpenChatState, RoomRow, SpaceMemberRow } from "./openChat.ts";
import type { World } from "./world.ts";

export const OPEN_CHAT_SEED = {
  rooms: {
    /** 60 messages, owner Bob ("Skipper"), member Carol ("Gull"). */
    harbourLounge: "0c000000-0000-4000-8000-000000000001",
    /** Official; owner Carol ("Owl"); three messages. */
    nightOwls: "0c000000-0000-4000-8000-000000000002",
    /** Korean; owner Bob ("Teapot"); no messages. */
    teaHouse: "0c000000-0000-4000-8000-000000000003",
    /** Capacity 2, full: owner Carol ("Host"), Bob ("Guest"). */
    tinyTable: "0c000000-0000-4000-8000-000000000004",
    /** Closed by its owner Bob ("Keeper"); two messages. */
    oldPier: "0c000000-0000-4000-8000-000000000005",
  },
  members: {
    harbourSkipper: "0c00000b-0000-4000-8000-000000000001",
    harbourGull: "0c00000c-0000-4000-8000-000000000001",
    nightOwl: "0c00000c-0000-4000-8000-000000000002",
    teaTeapot: "0c00000b-0000-4000-8000-000000000003",
    tinyHost: "0c00000c-0000-4000-8000-000000000004",
    tinyGuest: "0c00000b-0000-4000-8000-000000000004",
    pierKeeper: "0c00000b-0000-4000-8000-000000000005",
  },
  /** The number of messages in the Harbour Lounge; their texts are "Lounge message 1" to "Lounge message 60". */
  harbourMessages: 60,
} as const;

const MINUTE_MS = 60_000;

interface RoomSeed {
  id: string;
  name: string;
  description: string;
  language: string;
  max_members?: number;
  official?: boolean;
  closed?: boolean;
}

function addRoom(state: OpenChatState, seed: RoomSeed, createdAt: string): RoomRow {
  const room: RoomRow = {
    kind: "room",
    id: seed.id,
    name: seed.name,
    description: seed.description,
    language: seed.language,
    avatar_path: null,
    max_members: seed.max_members ?? state.roomCapacity,
    official: seed.official ?? false,
    closed: seed.closed ?? false,
    banned: new Set(),
    pinned: [],
    created_at: createdAt,
    members: new Map(),
    messages: [],
  };
  state.spaces.set(room.id, room);
  return room;
}

/** Texts sent in the past, `spacingMinutes` apart and ending an hour ago, senders taking turns. */
function addHistory(
  state: OpenChatState,
  room: RoomRow,
  senders: SpaceMemberRow[],
  texts: string[],
  spacingMinutes: number,
): void {
  const end = Date.now() - 60 * MINUTE_MS;
  texts.forEach((content, index) => {
    const sender = senders[index % senders.length];
    if (sender === undefined) return;
    const at = new Date(end - (texts.length - 1 - index) * spacingMinutes * MINUTE_MS).toISOString();
    storeMessage(state, room, {
      sender_member_id: sender.member_id,
      type: "text",
      content,
      metadata: null,
      attachments: [],
      reply_to_id: null,
      created_at: at,
    });
  });
  // Everyone seeded has read what was there before the program came.
  const last = room.messages.at(-1)?.created_at ?? null;
  for (const member of room.members.values()) member.read_up_to = last;
}

export function seedOpenChat(world: World, state: OpenChatState): void {
  const { alice, bob, carol } = SEED.users;
  if (!world.users.has(alice) || !world.users.has(bob) || !world.users.has(carol)) return;
  for (const account of [bob, carol]) {
    const status = statusOf(state, account);
    status.agreed = true;
    status.show_new = false;
    status.phone_verified = true;
  }
  const { rooms, members } = OPEN_CHAT_SEED;
  const longAgo = new Date(Date.now() - 30 * 24 * 60 * MINUTE_MS).toISOString();

  const harbour = addRoom(
    state,
    {
      id: rooms.harbourLounge,
      name: "Harbour Lounge",
      description: "Boats, tides and the evening light over the water.",
      language: "en",
    },
    longAgo,
  );
  const skipper = addMember(harbour, {
    member_id: members.harbourSkipper,
    account_id: bob,
    nickname: "Skipper",
    role: "owner",
  });
  const gull = addMember(harbour, { member_id: members.harbourGull, account_id: carol, nickname: "Gull" });
  const lounge = Array.from({ length: OPEN_CHAT_SEED.harbourMessages }, (_, index) => `Lounge message ${index + 1}`);
  // Seven minutes apart: the history spans several hours and, most of the time, a day boundary.
  addHistory(state, harbour, [skipper, gull], lounge, 7);

  const owls = addRoom(
    state,
    {
      id: rooms.nightOwls,
      name: "Night Owls",
      description: "For everyone awake after midnight.",
      language: "en",
      max_members: 300,
      official: true,
    },
    longAgo,
  );
  const owl = addMember(owls, { member_id: members.nightOwl, account_id: carol, nickname: "Owl", role: "owner" });
  addHistory(state, owls, [owl], ["Anyone up?", "The moon is bright tonight.", "Good night, owls."], 30);

  const tea = addRoom(
    state,
    { id: rooms.teaHouse, name: "찻집 Tea House", description: "차 이야기를 나눠요.", language: "ko" },
    longAgo,
  );
  addMember(tea, { member_id: members.teaTeapot, account_id: bob, nickname: "Teapot", role: "owner" });

  const tiny = addRoom(
    state,
    { id: rooms.tinyTable, name: "Tiny Table", description: "Room for two.", language: "en", max_members: 2 },
    longAgo,
  );
  addMember(tiny, { member_id: members.tinyHost, account_id: carol, nickname: "Host", role: "owner" });
  addMember(tiny, { member_id: members.tinyGuest, account_id: bob, nickname: "Guest" });

  const pier = addRoom(
    state,
    {
      id: rooms.oldPier,
      name: "Old Pier",
      description: "Closed for the winter; the old talk stays readable.",
      language: "en",
      closed: true,
    },
    longAgo,
  );
  const keeper = addMember(pier, { member_id: members.pierKeeper, account_id: bob, nickname: "Keeper", role: "owner" });
  addHistory(state, pier, [keeper], ["The pier closes tomorrow.", "Thanks for all the evenings here."], 60);
}
