// @vitest-environment happy-dom
/**
 * What a chat row shows for conversations in different states: the pinned
 * class and the state icons, the self badge, the official badge, the
 * departed-peer preview and the uncapped unread count.
 */
import { afterEach, beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Channel } from "../server/records";
import { StorageClient } from "../server/storage";
import { channel, member, ME } from "../widgets/testing/channels";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { ChannelRow } from "./ChannelRow";

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});
afterEach(cleanup);

const hello = { id: "m-1", channel_id: "c-1", type: "text", content: "hello", created_at: "2020-01-02T03:04:05Z" };
const bob = { id: "u-bob", userNickname: "Bob" };

interface Shown {
  classes: string[];
  name: string;
  icons: number;
  selfBadge: string | null;
  official: boolean;
  preview: string;
  badge: string | null;
}

function shown(subject: Channel): Shown {
  const { container } = render(<ChannelRow channel={subject} myId={ME} active={false} onSelect={() => {}} />);
  const row = one(".channel-item", container);
  return {
    classes: [...row.classList],
    name: one(".channel-name", row).textContent ?? "",
    icons: one(".channel-state-icons", row).querySelectorAll("svg").length,
    selfBadge: row.querySelector(".avatar-badge-self")?.textContent ?? null,
    official: row.querySelector(".official-badge") !== null,
    preview: one(".channel-preview", row).textContent ?? "",
    badge: row.querySelector(".unread-badge")?.textContent ?? null,
  };
}

const plain = { classes: ["channel-item"], icons: 0, selfBadge: null, official: false, badge: null };

describe("a chat row", () => {
  it.each<[string, Channel, Partial<Shown>]>([
    [
      "a plain direct chat",
      channel("direct", { last_message: hello }, [bob]),
      { ...plain, name: "Bob", preview: "hello" },
    ],
    [
      "pinned, typing indicator hidden and muted: three icons",
      channel(
        "group",
        {
          name: "Team",
          my_settings: { pinned_at: "2024-01-01T00:00:00Z", show_typing_indicator: false },
          members: [{ ...member({ id: ME }), notification: "none" }, member(bob)],
        },
        [],
      ),
      { classes: ["channel-item", "pinned"], icons: 3 },
    ],
    [
      "the notes to self: the Me badge, and no typing icon even when hidden",
      channel("self", { my_settings: { show_typing_indicator: false } }),
      { name: "Me", selfBadge: "Me", icons: 0 },
    ],
    [
      "a peer's muted entry does not mute the row",
      channel("direct", { members: [member({ id: ME }), { ...member(bob), notification: "none" }] }),
      { icons: 0 },
    ],
    ["a bot chat: the official badge", channel("direct", { settings: { bot: true } }, [bob]), { official: true }],
    [
      "an official peer: the official badge",
      channel("direct", { members: [member({ id: ME }), { user_id: "u-o", user: { id: "u-o", official: true } }] }),
      { official: true },
    ],
    [
      "an official-looking group: no badge",
      channel("group", { name: "G", settings: { bot: true } }, [bob]),
      { official: false },
    ],
    [
      "a departed peer: the left text, whatever the last message",
      channel("direct", { peer_status: "left", peer: { id: "u-gone", nickname: "Carol" }, last_message: hello }),
      { name: "Carol", preview: "The other person left" },
    ],
    ["250 unread: the full count", channel("group", { name: "G", unread_count: 250 }, [bob]), { badge: "250" }],
    ["no last message: no time and no preview", channel("group", { name: "G" }, [bob]), { preview: "" }],
  ])("%s", (_, subject, expected) => {
    expect(shown(subject)).toMatchObject(expected);
  });

  it("is marked active when it is the open conversation, and reports its id when clicked", () => {
    const selected: string[] = [];
    const subject = channel("direct", { id: "c-9" }, [bob]);
    const { container } = render(
      <ChannelRow channel={subject} myId={ME} active onSelect={(id) => selected.push(id)} />,
    );
    const row = one(".channel-item", container);
    expect(row.classList.contains("active")).toBe(true);
    expect(row.dataset.channelId).toBe("c-9");
    click(row);
    expect(selected).toEqual(["c-9"]);
  });
});
