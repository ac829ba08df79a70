// The check's rules: which prompt a release opens, what the banner and the
// cache hold afterwards, and that a failed check changes nothing.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { UpdateState } from "../appContext";
import { shellFailure } from "../../shell/core";
import { checkForUpdate } from "./checkForUpdate";
import { releaseAnswer, updateTestbed, type Testbed } from "./testing/testbed";
import { UPDATE_CACHE_KEY, UPDATE_LATER_KEY } from "./updateMemory";

let bed: Testbed;

beforeAll(async () => {
  // Loaded once here, so the checks below do not wait for module loading.
  await Promise.all([import("../../shell/updater"), import("../../shell/app")]);
});
afterEach(() => {
  bed.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const NOW = Date.UTC(2025, 4, 1, 12);
const STALE_CACHE = JSON.stringify({ version: "1.0.59", checkedAt: NOW - 1000 });

interface Row {
  name: string;
  current: string;
  version: string;
  min: string;
  later?: string;
  prompt: "forced" | "optional" | "none";
}

describe("checkForUpdate", () => {
  it.each<Row>([
    { name: "a newer release", current: "1.0.60", version: "1.0.61", min: "1.0.0", prompt: "optional" },
    { name: "the minimum is this version", current: "1.0.60", version: "1.0.61", min: "1.0.60", prompt: "optional" },
    { name: "a minimum one position longer", current: "1.0.60", version: "1.0.61", min: "1.0.60.1", prompt: "forced" },
    { name: "the same version", current: "1.0.60", version: "1.0.60", min: "1.0.0", prompt: "none" },
    { name: "an older release", current: "1.0.62", version: "1.0.61", min: "1.0.0", prompt: "none" },
    {
      name: "the release put off",
      current: "1.0.60",
      version: "1.0.61",
      min: "1.0.0",
      later: "1.0.61",
      prompt: "none",
    },
    {
      name: "an older release put off",
      current: "1.0.60",
      version: "1.0.61",
      min: "1.0.0",
      later: "1.0.60.5",
      prompt: "optional",
    },
    {
      name: "a forced release put off",
      current: "1.0.60",
      version: "1.0.61",
      min: "1.0.61",
      later: "1.0.61",
      prompt: "forced",
    },
  ])("$name: $prompt prompt", async ({ current, version, min, later, prompt }) => {
    vi.useFakeTimers({ toFake: ["Date"], now: NOW });
    bed = updateTestbed({ version: current });
    bed.local.setItem(UPDATE_CACHE_KEY, STALE_CACHE);
    if (later !== undefined) bed.session.setItem(UPDATE_LATER_KEY, later);
    const release = { version, min_version: min, update_message: "Fixes", update_url: "https://example.test/r" };
    bed.answer = releaseAnswer(release);

    await checkForUpdate(bed.app);

    const info = { version, updateMessage: "Fixes", updateUrl: "https://example.test/r" };
    const state = bed.app.stores.update.get();
    expect(state.forced).toEqual(prompt === "forced" ? info : null);
    expect(state.optional).toEqual(prompt === "optional" ? info : null);
    expect(state.installable).toBe(true);
    const newer = current !== "1.0.62" && version !== current;
    expect(state.available).toEqual(newer ? { version } : null);
    const cached: unknown = JSON.parse(bed.local.getItem(UPDATE_CACHE_KEY) ?? "null");
    expect(cached).toEqual(newer ? { ...info, checkedAt: NOW } : null);
  });

  it("asks the API server of the version check, and keeps a check without an installable update", async () => {
    bed = updateTestbed({ update: null });
    bed.shell.handle("plugin:updater|check", () => shellFailure("could not reach the update server"));
    bed.answer = releaseAnswer({ version: "1.0.61", min_version: "1.0.0" });
    await checkForUpdate(bed.app);
    expect(bed.fetched).toEqual(["/api/v1/version/desktop"]);
    expect(bed.app.stores.update.get()).toMatchObject({
      installable: false,
      optional: { version: "1.0.61", updateMessage: undefined, updateUrl: undefined },
    });
  });

  it("never closes a forced prompt, whatever a later check finds", async () => {
    bed = updateTestbed();
    bed.answer = releaseAnswer({ version: "1.0.61", min_version: "1.0.61" });
    await checkForUpdate(bed.app);
    bed.answer = releaseAnswer({ version: "1.0.60", min_version: "1.0.0" });
    await checkForUpdate(bed.app);
    expect(bed.app.stores.update.get().forced?.version).toBe("1.0.61");
  });

  it.each<[string, () => Promise<Response>]>([
    ["the network fails", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["the answer is not OK", () => Promise.resolve(new Response("no", { status: 503 }))],
    ["the answer is not JSON", () => Promise.resolve(new Response("<html>"))],
    ["the answer has no release", () => Promise.resolve(Response.json({}))],
    ["the release has no minimum", releaseAnswer({ version: "1.0.99" })],
    [
      "the minimum is not a text",
      () => Promise.resolve(Response.json({ release: { version: "1.0.99", min_version: 2 } })),
    ],
    ["the release has no version", releaseAnswer({ min_version: "9.0.0" })],
  ])("leaves everything as it was, silently, when %s", async (_name, answer) => {
    bed = updateTestbed({ update: null });
    const before: UpdateState = {
      forced: null,
      optional: { version: "1.0.61" },
      available: { version: "1.0.61" },
      installable: true,
      installing: false,
      progress: 0,
    };
    bed.app.stores.update.set(before);
    bed.local.setItem(UPDATE_CACHE_KEY, STALE_CACHE);
    const logged = [vi.spyOn(console, "log"), vi.spyOn(console, "warn"), vi.spyOn(console, "error")];
    bed.answer = answer;

    await checkForUpdate(bed.app);

    expect(bed.app.stores.update.get()).toBe(before);
    expect(bed.local.getItem(UPDATE_CACHE_KEY)).toBe(STALE_CACHE);
    for (const spy of logged) expect(spy).not.toHaveBeenCalled();
  });

  it("leaves everything as it was when the program's version cannot be read", async () => {
    bed = updateTestbed();
    bed.shell.handle("plugin:app|version", () => shellFailure("Command plugin:app|version not allowed"));
    bed.answer = releaseAnswer({ version: "1.0.61", min_version: "1.0.61" });
    const before = bed.app.stores.update.get();
    await checkForUpdate(bed.app);
    expect(bed.app.stores.update.get()).toBe(before);
  });

  it("still updates the prompt and the banner when the storage refuses", async () => {
    bed = updateTestbed();
    vi.spyOn(bed.local, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    bed.answer = releaseAnswer({ version: "1.0.61", min_version: "1.0.0" });
    await checkForUpdate(bed.app);
    expect(bed.app.stores.update.get()).toMatchObject({
      available: { version: "1.0.61" },
      optional: { version: "1.0.61" },
    });
  });
});
