import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { settle } from "./testing/fakeRtc";
import { bringWindowForward, showBlockingAlert, showWebNotification } from "./callSurface";

let shell: FakeShell;
let uninstall: () => void;

beforeEach(() => {
  shell = new FakeShell("main");
  uninstall = installFakeShell(shell);
});
afterEach(() => {
  uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("an incoming call comes forward", () => {
  it.each([
    [true, ["is_minimized", "unminimize", "show", "set_focus"]],
    [false, ["is_minimized", "show", "set_focus"]],
  ])("minimised %s: %j", async (minimised, commands) => {
    shell.handle("plugin:window|is_minimized", () => minimised);
    for (const name of ["unminimize", "show", "set_focus"]) shell.handle(`plugin:window|${name}`, () => null);
    await bringWindowForward();
    expect(shell.calls.map((call) => call.cmd.replace("plugin:window|", ""))).toEqual(commands);
    expect(shell.calls.every((call) => call.args.label === "main")).toBe(true);
  });

  it.each([
    ["granted", 1],
    ["default", 0],
    ["denied", 0],
  ])("a web notification with the permission %s: %i shown", (permission, shown) => {
    const made: [string, NotificationOptions | undefined][] = [];
    vi.stubGlobal(
      "Notification",
      Object.assign(
        function (this: unknown, title: string, options?: NotificationOptions) {
          made.push([title, options]);
        },
        { permission },
      ),
    );
    showWebNotification("Halvoren", "Carol is calling you (Voice call)");
    expect(made).toEqual(shown ? [["Halvoren", { body: "Carol is calling you (Voice call)" }]] : []);
  });
});

describe("a failed call is told in a message box", () => {
  it("the desktop's, or the browser's where the shell has none", async () => {
    shell.handle("plugin:dialog|message", () => null);
    showBlockingAlert("No microphone was found.");
    await settle();
    expect(shell.callsOf("plugin:dialog|message")[0].args).toEqual({
      kind: "error",
      message: "No microphone was found.",
    });

    uninstall();
    uninstall = () => {};
    const alert = vi.fn();
    vi.stubGlobal("alert", alert);
    showBlockingAlert("No camera.");
    await settle();
    expect(alert).toHaveBeenCalledWith("No camera.");
  });
});
