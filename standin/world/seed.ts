// The accounts and conversations every stand-in run starts with. Ids are
// fixed so that tests and fixtures can name them.
import { PERSONAL_TENANT_ID } from "../records.ts";
import { seedContacts } from "./contactsSeed.ts";
import { World } from "./world.ts";

export const SEED = {
  users: {
    alice: "11111111-1111-4111-8111-111111111111",
    bob: "22222222-2222-4222-8222-222222222222",
    carol: "33333333-3333-4333-8333-333333333333",
    /** Alice's friends beside Bob; in no channel and no workspace. */
    dave: "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa",
    erin: "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb",
  },
  tenant: "44444444-4444-4444-8444-444444444444",
  channels: {
    aliceSelf: "55555555-5555-4555-8555-555555555555",
    aliceBob: "66666666-6666-4666-8666-666666666666",
    teamGeneral: "77777777-7777-4777-8777-777777777777",
    /** Northwind's public channel "Lunch club": Bob and Carol are in it, Alice is not. */
    teamLunch: "88888888-8888-4888-8888-888888888888",
  },
  /** Northwind's meeting "Weekly sync", ended a day ago. */
  meetings: {
    weeklySync: "cccccccc-cccc-4ccc-8ccc-cccccccccccc",
  },
  /**
   * The boards of "General" (teamGeneral): "General" (the default; categories News, Questions, Events; 25 posts
   * whose ids are `boardArticleId(seq)`) and "Notices" (no categories, no posts). Table in `world/boardsSeed.ts`.
   */
  boards: {
    general: "b0a00000-0000-4000-8000-000000000001",
    notices: "b0a00000-0000-4000-8000-000000000002",
    categories: {
      news: "b0ca0000-0000-4000-8000-000000000001",
      questions: "b0ca0000-0000-4000-8000-000000000002",
      events: "b0ca0000-0000-4000-8000-000000000003",
    },
    articles: {
      /** #25, the newest, by Carol in Questions: comments threaded three deep. */
      threaded: "b0a70000-0000-4000-8000-000000000025",
      /** #24 by Alice in Events: one image attachment (`imagePath`, 64 x 64 PNG). */
      withImage: "b0a70000-0000-4000-8000-000000000024",
    },
    /** On #25: "keys" (Alice) <- "printer" (Carol) <- "window" (Alice); "borrowed" (Bob) at the top level. */
    comments: {
      keys: "b0c00000-0000-4000-8000-000000000001",
      printer: "b0c00000-0000-4000-8000-000000000002",
      window: "b0c00000-0000-4000-8000-000000000003",
      borrowed: "b0c00000-0000-4000-8000-000000000004",
    },
    /** The image of #24 as the storage server holds it (a private path: the program signs it). */
    imagePath: "files/board/seed/harbour-picnic.png",
  },
  /** Each user's friend invitation and Northwind's member invitation (the code of an invite link). */
  inviteCodes: {
    alice: "fr-alice-7kq2",
    bob: "fr-bob-3mw8",
    carol: "fr-carol-9xv4",
    northwind: "team-northwind-5hd1",
  },
} as const;

/** The id of the seeded General board's post number `seq` (1 to 25). */
export function boardArticleId(seq: number): string {
  return `b0a70000-0000-4000-8000-${String(seq).padStart(12, "0")}`;
}

export function seedWorld(): World {
  const world = new World();
  const { alice, bob, carol } = SEED.users;
  world.addUser({ id: alice, email: "alice@example.test", nickname: "Alice", username: "alice" });
  world.addUser({ id: bob, email: "bob@example.test", nickname: "Bob", username: "bob" });
  world.addUser({ id: carol, email: "carol@example.test", nickname: "Carol", username: "carol", has_password: false });

  const tenant = world.addTenant({ id: SEED.tenant, name: "Northwind", slug: "northwind", owner_id: alice });
  tenant.members.set(bob, "admin");
  tenant.members.set(carol, "member");

  world.friends.add(alice, bob);
  world.inviteCodes.set(SEED.inviteCodes.alice, { type: "friend", userId: alice });
  world.inviteCodes.set(SEED.inviteCodes.bob, { type: "friend", userId: bob });
  world.inviteCodes.set(SEED.inviteCodes.carol, { type: "friend", userId: carol });
  world.inviteCodes.set(SEED.inviteCodes.northwind, { type: "tenant", tenantId: tenant.id });

  world.addChannel({ id: SEED.channels.aliceSelf, type: "self", owner_id: alice, tenant_id: PERSONAL_TENANT_ID }, []);
  const direct = world.addChannel(
    { id: SEED.channels.aliceBob, type: "direct", owner_id: alice, tenant_id: PERSONAL_TENANT_ID },
    [bob],
  );
  const general = world.addChannel(
    { id: SEED.channels.teamGeneral, type: "group", name: "General", owner_id: alice, tenant_id: SEED.tenant },
    [bob, carol],
  );

  const text = (channelId: string, senderId: string, content: string) =>
    world.addMessage({
      channel_id: channelId,
      sender_id: senderId,
      type: "text",
      content,
      attachments: [],
      metadata: null,
      reply_to_id: null,
    });
  text(direct.id, bob, "Hi Alice!");
  text(direct.id, alice, "Hi Bob, how are you?");
  text(general.id, carol, "Welcome to Northwind.");
  seedContacts(world);
  return world;
}
