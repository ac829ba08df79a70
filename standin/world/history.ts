// One group channel with a long history, for the benchmarks of the
// conversation view (paging back through thousands of messages). The
// messages are built in the past, one minute apart and ending an hour before
// now, so that the list shows day separators and anything sent later sorts
// after them. Senders take turns, the texts vary in length (some span
// several lines), every 40th message quotes an earlier one and every 30th
// carries a reaction: rows of the usual kinds, not one row repeated.
import { PERSONAL_TENANT_ID } from "../records.ts";
import type { Uuid } from "../records.ts";
import { SEED } from "./seed.ts";
import type { MessageRow, World } from "./world.ts";

export const HISTORY_NAME_PREFIX = "History ";

const SPACING_MS = 60_000;
const END_BEFORE_NOW_MS = 3_600_000;

const WORDS = (
  "the plan for next week looks fine to me but we should check the numbers with the team before " +
  "anyone signs off on it and then send the draft around again so that everybody has seen it"
).split(" ");

/** A text of 1 to 60 words, every 7th split over three lines; the same number gives the same text. */
export function historyText(number: number): string {
  const length = 1 + ((number * 37) % 60);
  const words: string[] = [];
  for (let i = 0; i < length; i++) words.push(WORDS[(number + i * 3) % WORDS.length] ?? "");
  const text = `#${number} ${words.join(" ")}`;
  if (number % 7 !== 0 || words.length < 9) return text;
  const third = Math.floor(text.length / 3);
  const first = text.indexOf(" ", third);
  const second = text.indexOf(" ", 2 * third);
  return `${text.slice(0, first)}\n${text.slice(first + 1, second)}\n${text.slice(second + 1)}`;
}

/**
 * Adds a group channel "History <n>" (numbered on from any added before) with
 * the seeded users as members and `count` messages, all read by every member
 * so that the channel adds no unread count; answers its id. No push is sent:
 * the next `getChannels` lists it.
 */
export function addHistoryChannel(world: World, count: number, tenantId: Uuid = PERSONAL_TENANT_ID): Uuid {
  const { alice, bob, carol } = SEED.users;
  const senders = [bob, alice, carol, bob, alice];
  let number = 1;
  for (const channel of world.channels.values()) if (channel.name.startsWith(HISTORY_NAME_PREFIX)) number += 1;
  const end = Date.now() - END_BEFORE_NOW_MS;
  const start = end - (count - 1) * SPACING_MS;
  const channel = world.addChannel(
    {
      type: "group",
      name: `${HISTORY_NAME_PREFIX}${number}`,
      owner_id: alice,
      tenant_id: tenantId,
      created_at: new Date(start - SPACING_MS).toISOString(),
    },
    [bob, carol],
  );
  const messages: MessageRow[] = [];
  for (let i = 0; i < count; i++) {
    const quoted = i % 40 === 39 ? messages[i - 17] : undefined;
    const message = world.addMessageAt(
      {
        channel_id: channel.id,
        sender_id: senders[i % senders.length] ?? bob,
        type: "text",
        content: historyText(i + 1),
        attachments: [],
        metadata: null,
        reply_to_id: quoted?.id ?? null,
      },
      new Date(start + i * SPACING_MS).toISOString(),
    );
    if (i % 30 === 29) message.reactions.set("👍", new Set(i % 60 === 59 ? [bob, carol] : [carol]));
    messages.push(message);
  }
  const readAt = messages.at(-1)?.created_at ?? channel.created_at;
  for (const member of channel.members.values()) member.last_read_at = readAt;
  return channel.id;
}
