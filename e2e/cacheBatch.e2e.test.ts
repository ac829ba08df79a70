// The cache's replaces in the real program: statements given as one batch
// cross the bridge as one command and run in one transaction of the shell's
// SQL store, so two replaces never mix their rows.
import { afterAll, beforeAll, expect, it } from "vitest";

import { waitForBridge } from "./harness/bridge.js";
import { servePageModule, type ServedModule } from "./harness/pageModule.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
let driven: WebDriverSession;
let probe: ServedModule;

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/cache-probe/probe.ts");
  driven = await session().openProgram();
  await waitForBridge(driven);
});
afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await probe?.stop();
});

const CALL_PROBE = `
const [url, done] = arguments;
import(url)
  .then((probe) => probe.replacesAndBatches())
  .then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error: String(error && error.message ? error.message : error) }),
  );`;

it("keeps the newer of two replaces, runs a batch whole and refuses a read inside one", async () => {
  const answer = (await driven.executeAsync(CALL_PROBE, [probe.url])) as {
    ok: boolean;
    value?: unknown;
    error?: string;
  };
  expect(answer.error).toBeUndefined();
  expect(answer.value).toEqual({
    replaced: ["b0", "b1"],
    statements: 301,
    counted: [{ n: 300 }],
    refused: expect.stringContaining("statement 2: only statements that change the database can be batched") as string,
    afterRefusal: 300,
  });
});
