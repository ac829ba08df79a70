// @vitest-environment happy-dom
import { createHmac } from "node:crypto";
import { beforeAll, describe, expect, it } from "vitest";

import type { ChatBackground } from "../server/records";
import { nextUtcMidnight, StorageClient } from "../server/storage";
import { autoBackgroundHash, autoBackgroundKey, chatBackgroundStyle, cssUrl } from "./chatBackground";

const STORAGE = "http://127.0.0.1:8081";
const KEY = "halvoren_local_signing_key_00000001";
const NOW = Date.UTC(2025, 5, 1, 12);
const EXP = nextUtcMidnight(NOW);
const storage = new StorageClient();

beforeAll(() => {
  storage.initialize(STORAGE, { signSecret: KEY });
  storage.now = () => NOW;
  // The manifest's images live on the page's storage server.
  StorageClient.client().initialize(STORAGE, { signSecret: KEY });
});

const sig = (path: string) => createHmac("sha256", KEY).update(`${path}${EXP}`).digest("base64url");
const image = (url: string) => `url("${url}")`;
const style = (background: ChatBackground, channelId = "abc") =>
  chatBackgroundStyle({ chat_background: background }, channelId, storage)?.backgroundImage ?? null;

describe("the auto pattern's hash", () => {
  // Worked out separately (Python, exact integers, only the shift wrapped to 32 bits).
  it.each([
    { id: "abc", h: 96354, index: 2, key: "check_green" },
    { id: "", h: 0, index: 0, key: "stripe_yellow" },
    { id: "a", h: 97, index: 1, key: "wave_aqua" },
    { id: "22222222-2222-4222-8222-222222222222", h: -11084276860, index: 12, key: "cute_emoji" },
    { id: "33333333-3333-4333-8333-333333333333", h: 4944294884, index: 4, key: "dots_gradient" },
    { id: "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", h: 5526572673, index: 1, key: "wave_aqua" },
    { id: "zzzzzzzz", h: -1910022912, index: 0, key: "stripe_yellow" },
    // One character beyond the BMP counts once, by its first code unit.
    { id: "channel-😀", h: 1461790195, index: 3, key: "triangle_coral" },
  ])("$id hashes to $h and picks position $index ($key)", ({ id, h, index, key }) => {
    expect(autoBackgroundHash(id)).toBe(h);
    expect(Math.abs(h) % 16).toBe(index);
    expect(autoBackgroundKey(id)).toBe(key);
  });
});

describe("chatBackgroundStyle", () => {
  const publicImage = (file: string) => `${STORAGE}/public/images/backgrounds/${file}.png`;

  it.each<{ what: string; background: ChatBackground; url: string | null }>([
    { what: "none", background: { type: "none", use_default: true }, url: null },
    { what: "auto for abc", background: { type: "auto", use_default: true }, url: publicImage("check_mint_green") },
    {
      what: "a preset by key",
      background: { type: "preset", use_default: false, preset: "wave_aqua" },
      url: publicImage("wave_aqua"),
    },
    {
      what: "a preset by alias",
      background: { type: "preset", use_default: false, preset: "waveAqua" },
      url: publicImage("wave_aqua"),
    },
    {
      what: "a preset by position",
      background: { type: "preset", use_default: false, preset: "3" },
      url: publicImage("triangle_coral"),
    },
    { what: "an unknown preset", background: { type: "preset", use_default: false, preset: "gone" }, url: null },
    { what: "a preset without a key", background: { type: "preset", use_default: false }, url: null },
    { what: "an image without a URL", background: { type: "image", use_default: false }, url: null },
  ])("$what", ({ background, url }) => {
    expect(style(background)).toBe(url === null ? null : image(url));
  });

  it("shows an own photo stored as a path through a signed storage URL", () => {
    const path = "files/background/1/my photo.png";
    const encoded = "files/background/1/my%20photo.png";
    expect(style({ type: "image", use_default: false, image_url: path })).toBe(
      image(`${STORAGE}/${encoded}?sig=${sig(encoded)}&exp=${EXP}`),
    );
  });

  it("signs a full URL on the storage server as it is, and leaves other servers' URLs unsigned", () => {
    const own = `${STORAGE}/files/background/2/a.png`;
    expect(style({ type: "image", use_default: false, image_url: own })).toBe(
      image(`${own}?sig=${sig("files/background/2/a.png")}&exp=${EXP}`),
    );
    const other = "https://photos.example/files/a.png";
    expect(style({ type: "image", use_default: false, image_url: other })).toBe(image(other));
  });

  it.each([
    "javascript:alert(1)",
    "data:image/png;base64,AAAA",
    "file:///etc/passwd",
    "shell://localhost/x.png",
    "httpfoo:bar",
  ])("gives no background for the scheme of %s", (value) => {
    expect(style({ type: "image", use_default: false, image_url: value })).toBeNull();
  });

  it("keeps a path's quotes and parentheses inside the url()", () => {
    const value = style({ type: "image", use_default: false, image_url: 'files/x") ; background: red; ("/a.png' });
    expect(value).toMatch(
      /^url\("http:\/\/127\.0\.0\.1:8081\/files\/x%22\)%20%3B%20background%3A%20red%3B%20\(%22\/a\.png\?sig=/,
    );
  });

  it("keeps an http URL's quote characters from ending the CSS string", () => {
    const value = style({ type: "image", use_default: false, image_url: 'https://photos.example/a"b\\c.png' });
    expect(value).toBe('url("https://photos.example/a\\"b\\\\c.png")');
  });
});

describe("cssUrl", () => {
  it.each([
    { url: "https://a.example/x.png", css: 'url("https://a.example/x.png")' },
    { url: 'a"b', css: 'url("a\\"b")' },
    { url: "a\\b", css: 'url("a\\\\b")' },
    { url: "a\nb)", css: 'url("a\\a b)")' },
  ])("$url", ({ url, css }) => {
    expect(cssUrl(url)).toBe(css);
  });
});
