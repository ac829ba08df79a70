// The usual start of a conversation test: the stand-ins on the local
// profile's ports, the program signed in as the given user through the test
// browser, one channel open. The caller stops the stand-ins after its tests.
import { startStandins, type Standins } from "../../standin/index.ts";
import { localRunOptions } from "../../standin/options.ts";
import { signInThroughBrowser, waitInPage } from "./appShell.js";
import { waitForBridge } from "./bridge.js";
import { installTestBrowser } from "./browser.js";
import { openChannel } from "./conversation.js";
import type { TestSession } from "./session.js";
import type { WebDriverSession } from "./webdriver.js";

export interface SignedIn {
  standins: Standins;
  driven: WebDriverSession;
}

export async function openSignedIn(
  session: TestSession,
  userId: string,
  channel: { id: string; headerName: string },
): Promise<SignedIn> {
  const { ports, ...options } = localRunOptions(userId);
  const standins = await startStandins({ ...options, ports });
  installTestBrowser(session.home);
  const driven = await session.openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  await openChannel(driven, channel.id, channel.headerName);
  return { standins, driven };
}

/** Clicks the element once it is there and enabled. */
export async function clickWhenReady(driven: WebDriverSession, selector: string, what: string): Promise<void> {
  await waitInPage(
    driven,
    `const element = document.querySelector(arguments[0]);
     if (element === null || element.disabled) return false;
     element.click();
     return true;`,
    what,
    { args: [selector] },
  );
}
