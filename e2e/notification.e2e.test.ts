// Desktop notifications from the page reach the session's
// org.freedesktop.Notifications service.
import { afterAll, beforeAll, expect, it } from "vitest";

import { invokeOk, waitForBridge } from "./harness/bridge.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
let driven: WebDriverSession;

beforeAll(async () => {
  driven = await session().openProgram();
  await waitForBridge(driven);
});

afterAll(async () => {
  if (driven) await session().closeProgram(driven);
});

it("asks for permission, then shows a notification with its title and body, as plain text", async () => {
  expect(await invokeOk(driven, "plugin:notification|is_permission_granted")).toBe(true);
  expect(await invokeOk(driven, "plugin:notification|request_permission")).toBe("granted");
  await invokeOk(driven, "plugin:notification|notify", {
    options: { title: "민지", body: "회의 10분 전 <b>지금</b> & 곧" },
  });
  const calls = await waitFor(
    () => {
      const recorded = session().notifications?.calls() ?? [];
      return recorded.length > 0 ? recorded : null;
    },
    { timeoutMs: 10_000, what: "a Notify call at the recorder" },
  );
  expect(calls).toHaveLength(1);
  expect(calls[0].app_name).toBe("Halvoren");
  // The desktop ties the notification to the installed desktop file and shows the program's icon.
  expect(calls[0].hints["desktop-entry"]).toBe("halvoren");
  expect(calls[0].app_icon).toBe(APP_IDENTIFIER);
  expect(calls[0].summary).toBe("민지");
  expect(calls[0].body).toContain("회의 10분 전");
  expect(calls[0].body).not.toContain("<b>");
});
