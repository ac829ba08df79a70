import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { shellFailure } from "./core";
import { FakeShell, installFakeShell } from "./testing/fakeShell";
import { WebviewWindow, getCurrentWebviewWindow, type DragDropEvent } from "./webviewWindow";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("web-view windows", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell("main");
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it("creates a window with its label inside the options", async () => {
    shell.handle("plugin:webview|create_webview_window", () => null);
    WebviewWindow.create("fulltext", { url: "index.html#fulltext", width: 560, height: 640, decorations: true });
    await settle();
    expect(shell.calls).toEqual([
      {
        cmd: "plugin:webview|create_webview_window",
        args: {
          options: { url: "index.html#fulltext", width: 560, height: 640, decorations: true, label: "fulltext" },
        },
      },
    ]);
  });

  it.each([
    ["succeeds", () => null, ["created fulltext"]],
    [
      "fails",
      () => shellFailure("a window with the label fulltext already exists"),
      ["error fulltext: a window with the label fulltext already exists"],
    ],
  ])("reports exactly one outcome when creation %s", async (_name, answer, expected) => {
    shell.handle("plugin:webview|create_webview_window", answer);
    const seen: string[] = [];
    const window = WebviewWindow.create("fulltext");
    await window.once("shell://created", ({ payload }) => seen.push(`created ${payload.label}`));
    await window.listen("shell://error", ({ payload }) => seen.push(`error ${payload.label}: ${payload.error}`));
    await settle();
    expect(seen).toEqual(expected);
  });

  it("reports its own destruction only, and none for a window whose creation failed", async () => {
    shell.handle("plugin:webview|create_webview_window", (args) => {
      const { label } = args.options as { label: string };
      if (label === "gallery-2") shellFailure("a window with the label gallery-2 already exists");
      return null;
    });
    const seen: string[] = [];
    for (const label of ["gallery-1", "gallery-2"]) {
      await WebviewWindow.create(label).once("shell://destroyed", ({ payload }) => seen.push(payload.label));
    }
    await settle();
    shell.emit("shell://destroyed", { label: "gallery-3" });
    shell.emit("shell://destroyed", { label: "gallery-2" });
    shell.emit("shell://destroyed", { label: "gallery-1" });
    shell.emit("shell://destroyed", { label: "gallery-1" });
    expect(seen).toEqual(["gallery-1"]);
  });

  it("finds windows by label and closes the one found", async () => {
    shell.handle("plugin:webview|get_all_webviews", () => [
      { label: "main", windowLabel: "main" },
      { label: "fulltext", windowLabel: "fulltext" },
    ]);
    shell.handle("plugin:window|close", () => null);
    const found = await WebviewWindow.getByLabel("fulltext");
    await expect(WebviewWindow.getByLabel("gallery-1")).resolves.toBeNull();
    await found?.close();
    expect(shell.callsOf("plugin:window|close").map((call) => call.args)).toEqual([{ label: "fulltext" }]);
  });

  it("delivers the four drag-and-drop events as one stream and stops all of them together", async () => {
    const seen: DragDropEvent[] = [];
    const unlisten = await getCurrentWebviewWindow().onDragDropEvent(({ payload }) => seen.push(payload));
    shell.emit("shell://drag-enter", { paths: ["/home/u/a.png"], position: { x: 10, y: 20 } });
    shell.emit("shell://drag-over", { position: { x: 11, y: 21 } });
    shell.emit("shell://drag-leave", null);
    shell.emit("shell://drag-drop", { paths: ["/home/u/a.png", "/home/u/b.pdf"], position: { x: 12, y: 22 } });
    unlisten();
    shell.emit("shell://drag-drop", { paths: ["/late"] });
    expect(seen).toEqual([
      { type: "enter", paths: ["/home/u/a.png"], position: { x: 10, y: 20 } },
      { type: "over", paths: [], position: { x: 11, y: 21 } },
      { type: "leave", paths: [], position: null },
      { type: "drop", paths: ["/home/u/a.png", "/home/u/b.pdf"], position: { x: 12, y: 22 } },
    ]);
    for (const event of ["enter", "over", "drop", "leave"])
      expect(shell.listenerCount(`shell://drag-${event}`)).toBe(0);
  });
});
