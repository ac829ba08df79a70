import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { invoke, isInsideShell } from "./core";
import { emit, emitTo, listen, once, type ShellEvent } from "./event";
import { FakeShell, installFakeShell } from "./testing/fakeShell";

describe("outside the shell", () => {
  it("reports no shell and rejects commands with a text naming the command", async () => {
    expect(isInsideShell()).toBe(false);
    await expect(invoke("plugin:app|version")).rejects.toBe(
      "plugin:app|version: the page is not running inside the desktop shell",
    );
    await expect(listen("x", () => {})).rejects.toMatch(/^listen x: /);
  });
});

describe("events", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it("passes the shell's rejection text through unchanged", async () => {
    await expect(invoke("plugin:nope|x")).rejects.toBe("Command plugin:nope|x not found");
  });

  it("delivers each event with its name and payload until unsubscribed, and unsubscribing twice is harmless", async () => {
    const seen: ShellEvent<unknown>[] = [];
    const unlisten = await listen("fulltext:forward", (event) => seen.push(event));
    shell.emit("fulltext:forward", { id: "m1" });
    shell.emit("other", 1);
    unlisten();
    unlisten();
    shell.emit("fulltext:forward", { id: "m2" });
    expect(seen).toEqual([{ event: "fulltext:forward", payload: { id: "m1" } }]);
    expect(shell.listenerCount("fulltext:forward")).toBe(0);
  });

  it("once delivers the first event only and lets go of the subscription", async () => {
    const seen: unknown[] = [];
    await once("ready", ({ payload }) => seen.push(payload));
    shell.emit("ready", 1);
    shell.emit("ready", 2);
    expect(seen).toEqual([1]);
    expect(shell.listenerCount("ready")).toBe(0);
  });

  it("once can be called off before anything arrives", async () => {
    const seen: unknown[] = [];
    const unlisten = await once("ready", ({ payload }) => seen.push(payload));
    unlisten();
    shell.emit("ready", 1);
    expect(seen).toEqual([]);
    expect(shell.listenerCount("ready")).toBe(0);
  });

  it.each([
    [
      "emit with a payload",
      () => emit("fulltext:forward", { id: "m1" }),
      "plugin:event|emit",
      { event: "fulltext:forward", payload: { id: "m1" } },
    ],
    ["emit without a payload", () => emit("ping"), "plugin:event|emit", { event: "ping" }],
    [
      "emitTo",
      () => emitTo("main", "fulltext:forward", [1, 2]),
      "plugin:event|emit_to",
      { target: "main", event: "fulltext:forward", payload: [1, 2] },
    ],
  ])("%s sends %s", async (_name, send, cmd, args) => {
    shell.handle(cmd, () => null);
    await send();
    expect(shell.calls).toEqual([{ cmd, args }]);
  });
});
