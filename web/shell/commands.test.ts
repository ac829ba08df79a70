/**
 * The arguments each thin shell module sends, in the shape the native
 * commands read them.
 */
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { openPath, openUrl, revealItemInDir } from "./opener";
import { basename, join, resolveDirectory } from "./path";
import { exit, relaunch } from "./process";
import { FakeShell, installFakeShell } from "./testing/fakeShell";
import { restoreState } from "./windowState";

describe("command arguments", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>, unknown]>([
    [
      "openUrl",
      () => openUrl(new URL("https://halvoren.test/download")),
      "plugin:opener|open_url",
      { url: "https://halvoren.test/download" },
      null,
    ],
    [
      "openPath",
      () => openPath("/c/halvoren-open/a1/x.pdf"),
      "plugin:opener|open_path",
      { path: "/c/halvoren-open/a1/x.pdf" },
      null,
    ],
    [
      "reveal one item",
      () => revealItemInDir("/home/u/x.pdf"),
      "plugin:opener|reveal_item_in_dir",
      { path: "/home/u/x.pdf" },
      null,
    ],
    [
      "reveal several items",
      () => revealItemInDir(["/a", "/b"]),
      "plugin:opener|reveal_item_in_dir",
      { paths: ["/a", "/b"] },
      null,
    ],
    [
      "resolveDirectory",
      () => resolveDirectory("AppCache", "halvoren-open"),
      "plugin:path|resolve_directory",
      { directory: "AppCache", path: "halvoren-open" },
      "/c/halvoren-open",
    ],
    [
      "join",
      () => join("/c", "halvoren-open", "a1"),
      "plugin:path|join",
      { paths: ["/c", "halvoren-open", "a1"] },
      "/c/halvoren-open/a1",
    ],
    [
      "basename",
      () => basename("/a/photo.png", ".png"),
      "plugin:path|basename",
      { path: "/a/photo.png", ext: ".png" },
      "photo",
    ],
    ["exit", () => exit(), "plugin:process|exit", { code: 0 }, null],
    ["relaunch", () => relaunch(), "plugin:process|restart", {}, null],
    ["restoreState", () => restoreState("fulltext"), "plugin:window-state|restore_state", { label: "fulltext" }, null],
  ])("%s", async (_name, call, cmd, args, answer) => {
    shell.handle(cmd, () => answer);
    await call();
    expect(shell.calls).toEqual([{ cmd, args }]);
  });
});
