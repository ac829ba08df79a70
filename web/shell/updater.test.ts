import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { shellFailure } from "./core";
import { FakeShell, installFakeShell } from "./testing/fakeShell";
import { check, type DownloadEvent } from "./updater";

const FOUND = {
  rid: 3,
  currentVersion: "1.0.60",
  version: "1.0.61",
  date: null,
  body: "Fixes",
  rawJson: { version: "1.0.61" },
};

describe("self-update", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it("answers null when the server knows nothing newer", async () => {
    shell.handle("plugin:updater|check", () => null);
    await expect(check()).resolves.toBeNull();
  });

  it.each([
    ["succeeds", () => null],
    ["fails", () => shellFailure("the signature of the package does not verify")],
  ])(
    "reports the progress of its own download only, and stops listening when the download %s",
    async (_name, outcome) => {
      shell.handle("plugin:updater|check", () => FOUND);
      shell.handle("plugin:updater|download_and_install", () => {
        shell.emit("updater://progress", { rid: 3, event: "Started", contentLength: 100 });
        shell.emit("updater://progress", { rid: 9, event: "Progress", chunkLength: 50, contentLength: 100 });
        shell.emit("updater://progress", { rid: 3, event: "Progress", chunkLength: 40, contentLength: 100 });
        shell.emit("updater://progress", { rid: 3, event: "Finished" });
        return outcome();
      });
      const update = await check();
      expect(update).toMatchObject({ rid: 3, version: "1.0.61", currentVersion: "1.0.60", body: "Fixes", date: null });
      const events: DownloadEvent[] = [];
      await update?.downloadAndInstall((event) => events.push(event)).catch(() => {});
      expect(events).toEqual([
        { event: "Started", contentLength: 100 },
        { event: "Progress", chunkLength: 40, contentLength: 100 },
        { event: "Finished" },
      ]);
      expect(shell.callsOf("plugin:updater|download_and_install")[0]?.args).toEqual({ rid: 3 });
      expect(shell.listenerCount("updater://progress")).toBe(0);
    },
  );
});
