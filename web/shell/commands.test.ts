/**
 * The arguments each thin shell module sends, in the shape the native
 * commands read them, and what it makes of the answer.
 */
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ask, message, save } from "./dialog";
import { startDrag } from "./drag";
import { sendNotification } from "./notification";
import { openPath, openUrl, revealItemInDir } from "./opener";
import { basename, join, resolveDirectory } from "./path";
import { exit, relaunch } from "./process";
import { FakeShell, installFakeShell } from "./testing/fakeShell";
import { restoreState } from "./windowState";

interface Row {
  name: string;
  call: () => Promise<unknown>;
  cmd: string;
  args: Record<string, unknown>;
  /** What the shell answers (null for commands that answer nothing). */
  answer?: unknown;
  /** What the module resolves with. */
  result?: unknown;
}

const PDF = "/c/halvoren-open/a1/x.pdf";
const ICON = "data:image/png;base64,AA==";

const ROWS: Row[] = [
  {
    name: "openUrl",
    call: () => openUrl(new URL("https://halvoren.test/download")),
    cmd: "plugin:opener|open_url",
    args: { url: "https://halvoren.test/download" },
  },
  { name: "openPath", call: () => openPath(PDF), cmd: "plugin:opener|open_path", args: { path: PDF } },
  {
    name: "reveal one item",
    call: () => revealItemInDir(PDF),
    cmd: "plugin:opener|reveal_item_in_dir",
    args: { path: PDF },
  },
  {
    name: "reveal several items",
    call: () => revealItemInDir(["/a", "/b"]),
    cmd: "plugin:opener|reveal_item_in_dir",
    args: { paths: ["/a", "/b"] },
  },
  {
    name: "resolveDirectory",
    call: () => resolveDirectory("AppCache", "halvoren-open"),
    cmd: "plugin:path|resolve_directory",
    args: { directory: "AppCache", path: "halvoren-open" },
    answer: "/c/halvoren-open",
    result: "/c/halvoren-open",
  },
  {
    name: "join",
    call: () => join("/c", "halvoren-open", "a1"),
    cmd: "plugin:path|join",
    args: { paths: ["/c", "halvoren-open", "a1"] },
    answer: "/c/halvoren-open/a1",
    result: "/c/halvoren-open/a1",
  },
  {
    name: "basename",
    call: () => basename("/a/photo.png", ".png"),
    cmd: "plugin:path|basename",
    args: { path: "/a/photo.png", ext: ".png" },
    answer: "photo",
    result: "photo",
  },
  { name: "exit", call: () => exit(), cmd: "plugin:process|exit", args: { code: 0 } },
  { name: "relaunch", call: () => relaunch(), cmd: "plugin:process|restart", args: {} },
  {
    name: "restoreState",
    call: () => restoreState("fulltext"),
    cmd: "plugin:window-state|restore_state",
    args: { label: "fulltext" },
  },
  {
    name: "startDrag",
    call: () => startDrag({ item: [PDF], icon: ICON }),
    cmd: "plugin:drag|start_drag",
    args: { item: [PDF], image: ICON, options: { mode: "copy" } },
    answer: { result: "dropped" },
    result: "dropped",
  },
  {
    name: "save dialog",
    call: () => save({ title: "Save", defaultPath: "message.txt" }),
    cmd: "plugin:dialog|save",
    args: { title: "Save", defaultPath: "message.txt" },
    answer: "/home/u/message.txt",
    result: "/home/u/message.txt",
  },
  {
    name: "message dialog",
    call: () => message("Forward failed: x", { kind: "error" }),
    cmd: "plugin:dialog|message",
    args: { kind: "error", message: "Forward failed: x" },
  },
  {
    name: "ask dialog",
    call: () => ask("Leave?", { okLabel: "Leave" }),
    cmd: "plugin:dialog|ask",
    args: { okLabel: "Leave", message: "Leave?" },
    answer: false,
    result: false,
  },
  {
    name: "notification",
    call: () => sendNotification({ title: "Mina", body: "<b>hi</b>" }),
    cmd: "plugin:notification|notify",
    args: { options: { title: "Mina", body: "<b>hi</b>" } },
    answer: 12,
    result: 12,
  },
];

describe("command arguments", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it.each(ROWS)("$name", async ({ call, cmd, args, answer = null, result }) => {
    shell.handle(cmd, () => answer);
    await expect(call()).resolves.toEqual(result);
    expect(shell.calls).toEqual([{ cmd, args }]);
  });
});
