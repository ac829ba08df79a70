import { describe, expect, it } from "vitest";

import type { UserSettings } from "../server/records";
import {
  categoryTitleKey,
  MY_BUBBLE_SWATCHES,
  OTHER_BUBBLE_SWATCHES,
  serverSwitchOn,
  swatchColor,
  textSizeLabelKey,
  versionText,
  type ServerSwitch,
} from "./preferences";
import { FONT_SCALES } from "../appearance/fontScale";

describe("server switches", () => {
  const keys: ServerSwitch[] = [
    "notifications_enabled",
    "notif_chat",
    "notif_board_article",
    "notif_board_comment",
    "show_typing_indicator",
    "allow_non_friend_messages",
  ];
  it.each(keys)("%s reads on without settings, without the key, and off only when false", (key) => {
    expect(serverSwitchOn(undefined, key)).toBe(true);
    expect(serverSwitchOn({}, key)).toBe(true);
    expect(serverSwitchOn({ [key]: true }, key)).toBe(true);
    expect(serverSwitchOn({ [key]: false }, key)).toBe(false);
  });

  it("a value the server sent in another shape still reads on", () => {
    const odd = { notif_chat: null, show_typing_indicator: 0 } as unknown as Partial<UserSettings>;
    expect(serverSwitchOn(odd, "notif_chat")).toBe(true);
    expect(serverSwitchOn(odd, "show_typing_indicator")).toBe(true);
  });
});

describe("text size labels", () => {
  it.each([
    [0.9, "sidebar.textSizeVerySmall"],
    [0.92, "sidebar.textSizeVerySmall"],
    [0.95, "sidebar.textSizeSmall"],
    [0.97, "sidebar.textSizeSmall"],
    [1, "sidebar.textSizeNormal"],
    [1.05, "sidebar.textSizeNormal"],
    [1.15, "sidebar.textSizeLarge"],
    [1.2, "sidebar.textSizeLarge"],
    [1.3, "sidebar.textSizeVeryLarge"],
  ])("%s is %s", (scale, key) => {
    expect(textSizeLabelKey(scale)).toBe(key);
  });

  it("every step has its own label", () => {
    expect(new Set(FONT_SCALES.map(textSizeLabelKey)).size).toBe(FONT_SCALES.length);
  });
});

describe("swatch colours by theme", () => {
  const blue = MY_BUBBLE_SWATCHES[0];
  it.each([
    ["dark", false, "#0A84FF"],
    ["dark", true, "#0A84FF"],
    ["light", true, "#007AFF"],
    ["light", false, "#007AFF"],
    [null, true, "#0A84FF"],
    [null, false, "#007AFF"],
  ] as const)("data-theme %s, desktop prefers dark %s: %s", (attribute, prefersDark, colour) => {
    expect(swatchColor(blue, attribute, prefersDark)).toBe(colour);
  });

  it("each side has ten distinct keys and the defaults first", () => {
    for (const [side, first] of [
      [MY_BUBBLE_SWATCHES, "blue"],
      [OTHER_BUBBLE_SWATCHES, "gray"],
    ] as const) {
      expect(side).toHaveLength(10);
      expect(new Set(side.map((swatch) => swatch.key)).size).toBe(10);
      expect(side[0]?.key).toBe(first);
    }
  });
});

describe("panel titles and the version row", () => {
  it.each([
    ["notifications", "sidebar.notifications"],
    ["workspace", "common.workspace"],
    ["starred", "starred.title"],
    ["somethingElse", "common.settings"],
    ["toString", "common.settings"],
  ])("%s is titled %s", (category, key) => {
    expect(categoryTitleKey(category)).toBe(key);
  });

  it("shows the version, or ? until it is known", () => {
    expect(versionText("1.0.60")).toBe("v1.0.60 Desktop");
    expect(versionText(null)).toBe("v? Desktop");
  });
});
