// @vitest-environment happy-dom
/**
 * How conversations are named and pictured: the naming rules as one table,
 * the picture rules, and what the avatar, mosaic and badge render.
 */
import { afterEach, beforeAll, describe, expect, it } from "vitest";

import { i18n, initTranslator } from "../appearance/i18n";
import type { Channel } from "../server/records";
import { StorageClient } from "../server/storage";
import { ChannelAvatar } from "./ChannelAvatar";
import { channelAvatarUrl, channelDisplayName, channelInitial, firstGrapheme } from "./channelDisplayName";
import { GroupAvatar } from "./GroupAvatar";
import { OfficialBadge } from "./OfficialBadge";
import { channel, ME, named } from "./testing/channels";
import { cleanup, one, render } from "./testing/render";

const STORAGE = "https://storage.test";

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize(STORAGE);
});
afterEach(async () => {
  cleanup();
  await i18n.changeLanguage("en");
});

const bobby = { id: "u-bob", nickname: "Bobby", userNickname: "Bob" };

describe("channelDisplayName", () => {
  it.each<[string, Channel, string]>([
    ["the user's own chat", channel("self", { name: "ignored" }), "Me"],
    ["a direct chat: the peer's channel nickname", channel("direct", { name: "Chat" }, [bobby]), "Bobby"],
    ["a direct chat: else the peer's own nickname", channel("direct", { name: "Chat" }, named("Bob")), "Bob"],
    ["a direct chat: else the channel name", channel("direct", { name: "Chat" }, [{ id: "u-x" }]), "Chat"],
    [
      "a direct chat whose peer left: the departed peer's nickname",
      channel("direct", { peer_status: "left", peer: { id: "u-gone", nickname: "Carol" } }),
      "Carol",
    ],
    [
      "a direct chat whose peer left without a trace",
      channel("direct", { peer_status: "left" }),
      "No one in this chat",
    ],
    [
      "a direct chat whose peer was deleted",
      channel("direct", { peer_status: "deleted", peer: { id: "u-gone", nickname: "Carol" } }),
      "Deleted user",
    ],
    ["an untitled group of five others", channel("group", {}, named("A", "B", "C", "D", "E")), "A, B, C and 2 more"],
    ["an untitled group of three others", channel("group", {}, named("A", "B", "C")), "A, B, C"],
    ["an untitled group where only the user remains", channel("group"), "No one else here"],
    ["a group named with spaces only counts as untitled", channel("group", { name: "  " }, named("A")), "A"],
    [
      "members without names are left out; channel nicknames win",
      channel("group", {}, [{ id: "u-1" }, { id: "u-2", nickname: "Ali", userNickname: "Alice" }, ...named("B")]),
      "Ali, B",
    ],
    ["a named group", channel("group", { name: "Team" }, named("A")), "Team"],
    ["a public channel without a name", channel("public", {}, named("A")), "No name"],
  ])("%s", (_, subject, expected) => {
    expect(channelDisplayName(subject, ME)).toBe(expected);
  });

  it("follows the interface language", async () => {
    await i18n.changeLanguage("ko");
    expect(channelDisplayName(channel("group", {}, named("A", "B", "C", "D")), ME)).toBe("A, B, C 외 1명");
    expect(channelDisplayName(channel("self"), ME)).toBe("나");
  });
});

describe("channelAvatarUrl", () => {
  it.each<[string, Channel, string | null]>([
    [
      "own chat: the user's channel photo",
      channel("self", { members: [{ user_id: ME, avatar_url: "m.png", user: { id: ME, avatar_url: "u.png" } }] }),
      "m.png",
    ],
    [
      "own chat: else the user's photo",
      channel("self", { members: [{ user_id: ME, user: { id: ME, avatar_url: "u.png" } }] }),
      "u.png",
    ],
    [
      "direct: the peer's channel photo",
      channel("direct", {}, [{ id: "u-b", avatar: "b.png", userAvatar: "bu.png" }]),
      "b.png",
    ],
    ["direct: else the peer's photo", channel("direct", {}, [{ id: "u-b", userAvatar: "bu.png" }]), "bu.png"],
    [
      "direct: else the departed peer's photo",
      channel("direct", { peer_status: "left", peer: { id: "u-gone", avatar_url: "gone.png" } }),
      "gone.png",
    ],
    ["direct: none", channel("direct", {}, named("B")), null],
    [
      "group: the channel's photo",
      channel("group", { avatar_url: "g.png" }, [{ id: "u-b", avatar: "b.png" }]),
      "g.png",
    ],
    ["group: an empty photo is none", channel("group", { avatar_url: "" }), null],
  ])("%s", (_, subject, expected) => {
    expect(channelAvatarUrl(subject, ME)).toBe(expected);
  });
});

describe("first characters", () => {
  it.each([
    ["Bob", "B"],
    ["👍🏽 party", "👍🏽"],
    ["🇰🇷 Seoul", "🇰🇷"],
    ["👩‍👩‍👧 family", "👩‍👩‍👧"],
    ["e\u0301tude", "e\u0301"],
    ["𠮷野家", "𠮷"],
    ["#\uFE0F\u20E3 keycap", "#\uFE0F\u20E3"],
    ["\r\nline", "\r\n"],
    ["B", "B"],
    ["", ""],
  ])("%j starts with %j", (text, first) => {
    expect(firstGrapheme(text)).toBe(first);
  });

  it("names a chat by the first grapheme of its display name", () => {
    expect(channelInitial(channel("direct", {}, named("😀 Joy")), ME)).toBe("😀");
    expect(channelInitial(channel("self"), ME)).toBe("M");
  });
});

function thumbnail(path: string, size: number): string {
  return `${STORAGE}/public/w_${size},h_${size},c_cover,q_80,f_webp/${path}`;
}

describe("ChannelAvatar", () => {
  it.each<[string, Channel, string]>([
    ["a group without a photo shows the mosaic", channel("group", { name: "Team" }, named("A", "B")), "mosaic"],
    ["a public channel without a photo shows the mosaic", channel("public", { name: "News" }, named("A")), "mosaic"],
    [
      "a group with a photo shows the photo",
      channel("group", { avatar_url: "public/g.png" }, named("A", "B")),
      "photo:g.png",
    ],
    [
      "a direct chat shows the peer's photo",
      channel("direct", {}, [{ id: "u-b", userAvatar: "public/b.png" }]),
      "photo:b.png",
    ],
    ["a direct chat without photos shows the initial", channel("direct", {}, named("Bob")), "initial:B"],
  ])("%s", (_, subject, shows) => {
    const { container } = render(<ChannelAvatar channel={subject} currentUserId={ME} className="extra" />);
    const box = one(".channel-avatar.extra", container);
    const image = box.querySelector<HTMLImageElement>(":scope > img.avatar-img");
    const shown = box.classList.contains("channel-avatar-group")
      ? box.querySelector(".group-avatar-grid, .group-avatar-single") === null
        ? "no mosaic"
        : "mosaic"
      : image !== null
        ? `photo:${image.src.split("/").at(-1)}`
        : `initial:${box.textContent}`;
    expect(shown).toBe(shows);
    if (image !== null) expect(image.src).toBe(thumbnail(image.src.split("/").at(-1) ?? "", 80));
  });
});

describe("GroupAvatar", () => {
  function cells(subject: Channel): { layout: string | null; cells: string[] } {
    const { container } = render(<GroupAvatar channel={subject} currentUserId={ME} />);
    const layout = container.firstElementChild?.className ?? null;
    const shown = [...container.querySelectorAll(".group-avatar-cell")].map((cell) => {
      const image = cell.querySelector<HTMLImageElement>("img.group-avatar-cell-img");
      return image === null ? `initial:${one(".group-avatar-cell-initial", cell).textContent}` : image.src;
    });
    return { layout, cells: shown };
  }

  it.each<[string, Channel, { layout: string; cells: string[] }]>([
    [
      "one other member fills the box",
      channel("group", {}, named("Ann")),
      { layout: "group-avatar-single", cells: ["initial:A"] },
    ],
    [
      "three others leave the fourth place empty",
      channel("group", {}, named("Ann", "Ben", "Cy")),
      { layout: "group-avatar-grid", cells: ["initial:A", "initial:B", "initial:C"] },
    ],
    [
      "five others show the first four",
      channel("group", {}, named("Ann", "Ben", "Cy", "Di", "Ed")),
      { layout: "group-avatar-grid", cells: ["initial:A", "initial:B", "initial:C", "initial:D"] },
    ],
    [
      "a cell shows the member's photo, else the user's, else an initial, else ?",
      channel("group", {}, [
        { id: "u-1", avatar: "public/m.png", userAvatar: "public/u.png" },
        { id: "u-2", userAvatar: "public/u2.png" },
        { id: "u-3", nickname: "🐱 Cat", userNickname: "Dog" },
        { id: "u-4" },
      ]),
      {
        layout: "group-avatar-grid",
        cells: [thumbnail("m.png", 48), thumbnail("u2.png", 48), "initial:🐱", "initial:?"],
      },
    ],
  ])("%s", (_, subject, expected) => {
    expect(cells(subject)).toEqual(expected);
  });

  it("shows the fallback emoji when the user is alone", () => {
    const { container } = render(<GroupAvatar channel={channel("group")} currentUserId={ME} />);
    expect(one(".group-avatar-fallback", container).textContent).toBe("👥");
  });
});

describe("OfficialBadge", () => {
  it.each([
    [undefined, "19px", "3px"],
    [16, "19px", "3px"],
    [40, "46px", "2px"],
    [24, "28px", "2px"],
    [10, "12px", "3px"],
  ])("at size %s is %s with a left margin of %s", (size, edge, margin) => {
    const { container } = render(<OfficialBadge size={size} className="name-badge" />);
    const badge = one<HTMLImageElement>("img.official-badge.name-badge", container);
    expect([badge.style.width, badge.style.height, badge.style.marginLeft]).toEqual([edge, edge, margin]);
    expect(badge.getAttribute("src")).toMatch(/^data:image\/svg\+xml,/);
    expect([badge.alt, badge.title, badge.getAttribute("draggable")]).toEqual([
      "Official account",
      "Official account",
      "false",
    ]);
  });
});
