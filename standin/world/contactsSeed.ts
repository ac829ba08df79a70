// The seeded state of the sidebar's contact, call and room lists: two more
// friends of Alice, a few ended calls in each of her workspaces, a meeting
// Northwind held yesterday and a public room of Northwind she has not joined.
import { PERSONAL_TENANT_ID } from "../records.ts";
import type { IsoTime } from "../records.ts";
import { WORKSPACE_MEETING_CAP } from "./meetings.ts";
import { SEED } from "./seed.ts";
import type { World } from "./world.ts";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

function ago(ms: number): IsoTime {
  return new Date(Date.now() - ms).toISOString();
}

export function seedContacts(world: World): void {
  const { alice, bob, carol, dave, erin } = SEED.users;
  world.addUser({
    id: dave,
    email: "dave@example.test",
    nickname: "Dave",
    username: "dave",
    status_message: "On holiday until Monday",
  });
  world.addUser({ id: erin, email: "erin@example.test", nickname: "Erin", username: "erin" });
  world.friends.add(alice, dave);
  world.friends.add(alice, erin);

  const call = (
    tenantId: string,
    callerId: string,
    calleeId: string,
    callType: string,
    durationSeconds: number | null,
    endedAgo: number,
  ) =>
    world.callLogs.add({
      tenant_id: tenantId,
      caller_id: callerId,
      callee_id: calleeId,
      call_type: callType,
      connected_at: durationSeconds === null ? null : ago(endedAgo + durationSeconds * 1000),
      duration_seconds: durationSeconds ?? 0,
      ended_at: ago(endedAgo),
    });
  call(PERSONAL_TENANT_ID, alice, bob, "audio", 65, 2 * HOUR);
  call(PERSONAL_TENANT_ID, bob, alice, "video", null, DAY);
  call(PERSONAL_TENANT_ID, alice, dave, "audio", null, 3 * DAY);
  call(SEED.tenant, carol, alice, "audio", 9, 5 * HOUR);

  const sync = world.meetings.add({
    id: SEED.meetings.weeklySync,
    tenant_id: SEED.tenant,
    title: "Weekly sync",
    host_id: alice,
    invitees: [bob, carol],
    max_participants: WORKSPACE_MEETING_CAP,
    created_at: ago(DAY + 30 * MINUTE),
  });
  sync.attended.add(alice).add(bob);
  sync.ended_at = ago(DAY);

  const lunch = world.addChannel(
    {
      id: SEED.channels.teamLunch,
      type: "public",
      name: "Lunch club",
      description: "Where we eat today",
      owner_id: bob,
      tenant_id: SEED.tenant,
    },
    [carol],
  );
  const message = world.addMessage({
    channel_id: lunch.id,
    sender_id: bob,
    type: "text",
    content: "Tacos on Friday?",
    attachments: [],
    metadata: null,
    reply_to_id: null,
  });
  const carolMember = lunch.members.get(carol);
  if (carolMember !== undefined) carolMember.last_read_at = message.created_at;
}
