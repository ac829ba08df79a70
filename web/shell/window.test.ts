import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FakeShell, installFakeShell } from "./testing/fakeShell";
import { getCurrentWindow } from "./window";

describe("window commands", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell("gallery-17");
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it.each([
    [
      "setTitle",
      () => getCurrentWindow().setTitle("Halvoren @ Mina"),
      "plugin:window|set_title",
      { value: "Halvoren @ Mina", label: "gallery-17" },
    ],
    ["show", () => getCurrentWindow().show(), "plugin:window|show", { label: "gallery-17" }],
    ["setFocus", () => getCurrentWindow().setFocus(), "plugin:window|set_focus", { label: "gallery-17" }],
  ])("%s names the page's own window", async (_name, call, cmd, args) => {
    shell.handle(cmd, () => null);
    await call();
    expect(shell.calls).toEqual([{ cmd, args }]);
  });

  it("refuses an answer of the wrong shape", async () => {
    shell.handle("plugin:window|inner_size", () => ({ width: 800 }));
    await expect(getCurrentWindow().innerSize()).rejects.toMatch(/^plugin:window\|inner_size answered /);
  });
});
