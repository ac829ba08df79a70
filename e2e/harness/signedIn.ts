// The usual start of a test of the real program: the stand-ins on the local
// profile's ports, the program signed in as the given user through the test
// browser. The caller closes both after its tests (`closeSignedIn`).
import { startStandins, type StartOptions, type Standins } from "../../standin/index.ts";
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

export interface SignedInOptions {
  /** What the stand-ins' world holds beyond the seed (more channels, friends, ...). */
  world?: Omit<StartOptions, "ports">;
  /** Runs once the page's bridge is up, before the sign-in (placing the window, say). */
  beforeSignIn?: (driven: WebDriverSession) => Promise<unknown>;
}

export async function startSignedIn(
  session: TestSession,
  userId: string,
  { world = {}, beforeSignIn }: SignedInOptions = {},
): Promise<SignedIn> {
  const { ports, ...options } = localRunOptions(userId);
  const standins = await startStandins({ ...options, ...world, ports });
  try {
    installTestBrowser(session.home);
    const driven = await session.openProgram();
    await waitForBridge(driven);
    if (beforeSignIn) await beforeSignIn(driven);
    await signInThroughBrowser(driven);
    return { standins, driven };
  } catch (error) {
    // The caller never learns of these stand-ins, so they would hold the ports for the next file.
    await standins.stop();
    throw error;
  }
}

/** Closes what `startSignedIn` started, as far as it got. */
export async function closeSignedIn(session: TestSession, started: Partial<SignedIn>): Promise<void> {
  if (started.driven) await session.closeProgram(started.driven);
  await started.standins?.stop();
}

/** Signed in as `startSignedIn` does, with one channel open. */
export async function openSignedIn(
  session: TestSession,
  userId: string,
  channel: { id: string; headerName: string },
): Promise<SignedIn> {
  const signedIn = await startSignedIn(session, userId);
  await openChannel(signedIn.driven, channel.id, channel.headerName);
  return signedIn;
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
