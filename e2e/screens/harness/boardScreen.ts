// Opens the board screen's test page signed in as one of the seed users for
// one of the seed channels, with the page's REST paths (uploads' presign)
// routed to the stand-in API. Several pages may be open at once, each its
// own user.
import type { Browser } from "playwright-core";
import { inject } from "vitest";

import { PERSONAL_TENANT_ID } from "../../../standin/records.ts";
import { SEED, type Standins } from "../../../standin/index.ts";
import { accessTokenFor } from "../../../standin/testing/session.ts";
import type { FakeShellConfig } from "./fakeShell";
import { openScreen, type OpenScreen } from "./screen";

export type BoardUser = "alice" | "bob" | "carol";
export type BoardChannel = keyof typeof SEED.channels;

export interface BoardScreenOptions {
  user: BoardUser;
  /** Default "teamGeneral". */
  channel?: BoardChannel;
  viewport?: { width: number; height: number };
  /** The fake bridge (file and save dialogs); default none. */
  shell?: FakeShellConfig | false;
}

// Signing in takes a round through the auth stand-in: once per user and stand-in run.
const tokens = new WeakMap<Standins, Map<BoardUser, Promise<string>>>();

function tokenOf(standins: Standins, user: BoardUser): Promise<string> {
  let known = tokens.get(standins);
  if (known === undefined) {
    known = new Map();
    tokens.set(standins, known);
  }
  let token = known.get(user);
  if (token === undefined) {
    token = accessTokenFor(standins, SEED.users[user]);
    known.set(user, token);
  }
  return token;
}

function tenantOf(channel: BoardChannel): string {
  return channel === "teamGeneral" || channel === "teamLunch" ? SEED.tenant : PERSONAL_TENANT_ID;
}

/** The board screen of `channel` as `user` sees it, once it is shown (screen log "ready"). */
export async function openBoardScreen(
  browser: Browser,
  standins: Standins,
  options: BoardScreenOptions,
): Promise<OpenScreen> {
  const channel = options.channel ?? "teamGeneral";
  const screen = await openScreen(browser, "boardScreen", {
    shell: options.shell ?? false,
    viewport: options.viewport ?? { width: 1100, height: 750 },
    query: {
      ws: standins.urls.ws,
      storage: standins.urls.storage,
      token: await tokenOf(standins, options.user),
      channel: SEED.channels[channel],
      tenant: tenantOf(channel),
    },
  });
  const site = new URL(inject("screensUrl")).origin;
  await screen.context.route(
    (url) => url.origin === site && url.pathname.startsWith("/api/"),
    async (route) => {
      const url = new URL(route.request().url());
      const response = await route.fetch({ url: `${standins.urls.api}${url.pathname}${url.search}` });
      await route.fulfill({ response });
    },
  );
  await screen.page.waitForFunction(() => window.__screen.log.includes("ready"));
  return screen;
}
