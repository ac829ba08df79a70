// The signed-in root as the real-program tests see it: signing in through
// the test browser, the channel list's rows in the order they are shown,
// the chat header, toasts, and waiting on what the page shows.
import type { Json } from "./json.js";
import { waitFor } from "./wait.js";
import type { WebDriverSession } from "./webdriver.js";

export interface ShownChannel {
  id: string;
  name: string;
  /** The row's unread badge text; null when it shows none. */
  unread: string | null;
  active: boolean;
}

export interface ShownToast {
  title: string;
  body: string;
  clickable: boolean;
}

/** Runs `script` in the page until it answers something other than null, false or undefined. */
export async function waitInPage<T>(
  driven: WebDriverSession,
  script: string,
  what: string,
  { args = [], timeoutMs = 20_000 }: { args?: Json[]; timeoutMs?: number } = {},
): Promise<T> {
  let last: unknown = null;
  return waitFor(
    async () => {
      last = await driven.executeSync(script, args);
      return last === null || last === false || last === undefined ? null : (last as T);
    },
    { timeoutMs, intervalMs: 100, what, detail: () => `last answer: ${JSON.stringify(last)}` },
  );
}

/** The signed-in layout is up: the root element and the window title that follows the user. */
export async function waitForSignedIn(driven: WebDriverSession, timeoutMs = 30_000): Promise<string> {
  return waitInPage<string>(
    driven,
    `return document.querySelector(".app") !== null && document.title.startsWith("Halvoren @ ") ? document.title : null;`,
    "the signed-in root",
    { timeoutMs },
  );
}

/** Signs in from the sign-in screen through the desktop's browser (the test browser must be installed). */
export async function signInThroughBrowser(driven: WebDriverSession): Promise<string> {
  await waitInPage(driven, `return document.querySelector(".login-button") !== null;`, "the sign-in button");
  await driven.executeSync(`document.querySelector(".login-button").click();`);
  return waitForSignedIn(driven);
}

// Rows in the order the list shows them (a windowed list need not keep the
// DOM order), read in one script so that a render between reads cannot mix
// two states.
const ROWS_SCRIPT = `
const list = document.querySelector(".channel-list");
if (list === null) return null;
return [...list.querySelectorAll(".channel-item")]
  .map((row) => ({ row, top: row.getBoundingClientRect().top }))
  .sort((a, b) => a.top - b.top)
  .map(({ row }) => ({
    id: row.getAttribute("data-channel-id") ?? "",
    name: row.querySelector(".channel-name")?.textContent ?? "",
    unread: row.querySelector(".unread-badge")?.textContent ?? null,
    active: row.classList.contains("active"),
  }));
`;

/** The channel list's rows, top first; null when no list is shown. */
export async function shownChannels(driven: WebDriverSession): Promise<ShownChannel[] | null> {
  return (await driven.executeSync(ROWS_SCRIPT)) as ShownChannel[] | null;
}

/** Waits until the shown rows pass `check`; answers them. */
export async function waitForChannels(
  driven: WebDriverSession,
  check: (rows: ShownChannel[]) => boolean,
  what: string,
  timeoutMs = 20_000,
): Promise<ShownChannel[]> {
  let last: ShownChannel[] | null = null;
  return waitFor(
    async () => {
      last = await shownChannels(driven);
      return last !== null && check(last) ? last : null;
    },
    { timeoutMs, intervalMs: 100, what, detail: () => `rows: ${JSON.stringify(last)}` },
  );
}

/** The open conversation's header name, once it shows `name`. */
export async function waitForChatHeader(driven: WebDriverSession, name: string, timeoutMs = 20_000): Promise<void> {
  await waitInPage(
    driven,
    `return document.querySelector(".chat-header-name")?.textContent === arguments[0];`,
    `the chat header "${name}"`,
    { args: [name], timeoutMs },
  );
}

/** The toasts shown, oldest first. */
export async function shownToasts(driven: WebDriverSession): Promise<ShownToast[]> {
  return (await driven.executeSync(`
    return [...document.querySelectorAll(".in-app-toast")].map((toast) => ({
      title: toast.querySelector(".in-app-toast-title")?.textContent ?? "",
      body: toast.querySelector(".in-app-toast-body")?.textContent ?? "",
      clickable: toast.classList.contains("clickable"),
    }));`)) as ShownToast[];
}

/** Clicks the first toast whose body contains `text`; answers whether there was one. */
export async function clickToast(driven: WebDriverSession, text: string): Promise<boolean> {
  return (await driven.executeSync(
    `const toast = [...document.querySelectorAll(".in-app-toast")]
       .find((t) => (t.querySelector(".in-app-toast-body")?.textContent ?? "").includes(arguments[0]));
     if (toast === undefined) return false;
     toast.click();
     return true;`,
    [text],
  )) as boolean;
}
