// Tests that need ICE between two engines. libnice leaves loopback out, so
// ICE needs an address of another interface; a machine without one cannot
// run them. On a developer's machine they are then skipped; under CI
// (CI=true) they run and fail at once, saying why, so that a runner that
// lost its network never passes them by.
import { networkInterfaces } from "node:os";

import { beforeAll, describe } from "vitest";

/** The machine has an address other than loopback. */
export const iceCanWork = Object.values(networkInterfaces()).some((addresses) =>
  (addresses ?? []).some((address) => !address.internal),
);

const underCi = process.env.CI === "true" || process.env.CI === "1";

/** Whether the tests that need ICE run here: where it can work, and always under CI. */
export const iceTestsRun = iceCanWork || underCi;

/** Fails the test at once where ICE cannot work. */
export function requireIce(): void {
  if (!iceCanWork)
    throw new Error(
      "ICE needs a network address other than loopback and this machine has none: " +
        "run the test where an interface has one (a network namespace with a veth pair will do)",
    );
}

/** A describe block of tests that need ICE: skipped where ICE cannot work, except under CI, where it fails. */
export function describeWithIce(name: string, body: () => void): void {
  describe.runIf(iceTestsRun)(name, () => {
    beforeAll(() => requireIce());
    body();
  });
}
