// The start of the checks: the cached banner before any answer, a check at
// once, then one per hour plus the page's own extra minutes.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { releaseAnswer, updateTestbed, type Testbed } from "./testing/testbed";
import { UPDATE_CACHE_KEY, UPDATE_LATER_KEY } from "./updateMemory";

const HOUR = 60 * 60 * 1000;
const NOW = Date.UTC(2025, 4, 1, 12);

let bed: Testbed;

beforeAll(async () => {
  await Promise.all([import("../../shell/updater"), import("../../shell/app")]);
});
afterEach(() => {
  bed.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Lets the checks started so far finish (real timers keep running). */
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

/**
 * Waits for `condition` on real time. (vi.waitFor would move the fake
 * clock on and fire the very timer under test.)
 */
async function until(condition: () => boolean): Promise<void> {
  for (let tries = 0; !condition(); tries++) {
    if (tries > 250) throw new Error("gave up waiting");
    await settle();
  }
}

describe("startUpdateChecks", () => {
  it.each<[string, string | null, string | null]>([
    ["11 hours old", JSON.stringify({ version: "1.0.61", checkedAt: NOW - 11 * HOUR }), "1.0.61"],
    ["12 hours old", JSON.stringify({ version: "1.0.61", checkedAt: NOW - 12 * HOUR }), "1.0.61"],
    ["13 hours old", JSON.stringify({ version: "1.0.61", checkedAt: NOW - 13 * HOUR }), null],
    ["without a time", JSON.stringify({ version: "1.0.61" }), null],
    ["not JSON", "{version", null],
    ["absent", null, null],
  ])("shows the banner at start from a cache entry %s: %s", async (_name, entry, banner) => {
    vi.useFakeTimers({ toFake: ["Date"], now: NOW });
    bed = updateTestbed();
    if (entry !== null) bed.local.setItem(UPDATE_CACHE_KEY, entry);
    // The first check never answers, so only the cache speaks.
    bed.answer = () => new Promise(() => {});
    const { startUpdateChecks } = await import("./updateChecks");
    const stop = startUpdateChecks(bed.app);
    expect(bed.app.stores.update.get().available).toEqual(banner === null ? null : { version: banner });
    stop();
  });

  it("checks at once and then once per period, the extra minutes drawn once for the page", async () => {
    vi.resetModules();
    const { startUpdateChecks, UPDATE_CHECK_INTERVAL_MS, UPDATE_CHECK_JITTER_MS } = await import("./updateChecks");
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"], now: NOW });
    bed = updateTestbed();
    bed.answer = releaseAnswer({ version: "1.0.61", min_version: "1.0.0" });
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    const period = UPDATE_CHECK_INTERVAL_MS + 0.5 * UPDATE_CHECK_JITTER_MS;

    let stop = startUpdateChecks(bed.app);
    await until(() => bed.app.stores.update.get().optional !== null);
    expect(bed.fetched).toHaveLength(1);

    // "Later": the next check leaves the prompt closed, the banner stays.
    bed.session.setItem(UPDATE_LATER_KEY, "1.0.61");
    bed.app.stores.update.update({ optional: null });
    await vi.advanceTimersByTimeAsync(period - 1);
    await settle();
    expect(bed.fetched).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    await until(() => bed.fetched.length === 2);
    await settle();
    expect(bed.app.stores.update.get()).toMatchObject({ optional: null, available: { version: "1.0.61" } });

    // Started again in the same page (the root mounted anew): same period.
    stop();
    vi.spyOn(Math, "random").mockReturnValue(0.9);
    stop = startUpdateChecks(bed.app);
    await until(() => bed.fetched.length === 3);
    await vi.advanceTimersByTimeAsync(period);
    await until(() => bed.fetched.length === 4);
    stop();
    await vi.advanceTimersByTimeAsync(2 * period);
    await settle();
    expect(bed.fetched).toHaveLength(4);
  });
});
