// Polls in the real program against the stand-ins: Alice creates one through
// the composer's editor, Bob's vote (run as Bob through the control server)
// reaches her bubble by push, her own vote brings the results, and closing
// asks through the GTK question dialog, where cancelling closes nothing.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { runChecked } from "./harness/command.js";
import { clickWhenReady, openSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const QUESTION = "Where do we eat on Friday?";
// The question dialog's title is the confirm text.
const DIALOG_TITLE = "^OK$";

let standins: Standins;
let driven: WebDriverSession;
let pollId: string;

async function xdotool(...args: string[]): Promise<void> {
  await runChecked("xdotool", args, session().env);
}

/** Runs a method as that user through the control server, as the user's socket call would. */
async function callAs(userId: string, method: string, params: Record<string, unknown>): Promise<unknown> {
  const res = await fetch(`${standins.urls.control}/rpc`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ user_id: userId, method, params }),
  });
  const answer = (await res.json()) as { result?: unknown; error?: unknown };
  if (answer.error !== undefined) throw new Error(`${method} refused: ${JSON.stringify(answer.error)}`);
  return answer.result;
}

/** Types into the n-th input matching the selector, the way React notices it. */
async function typeInto(selector: string, index: number, text: string): Promise<void> {
  await waitInPage(
    driven,
    `const input = document.querySelectorAll(arguments[0])[arguments[1]];
     if (input === undefined) return false;
     const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     setValue.call(input, arguments[2]);
     input.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    `the input ${selector} #${index}`,
    { args: [selector, index, text] },
  );
}

/** Runs the script with `bubble` = the poll's bubble (null when it is not shown) and `arg` = the extra argument. */
function inPoll<T>(script: string, arg: string | null = null): Promise<T> {
  return driven.executeSync(
    `const bubble = document.querySelector("#msg-" + arguments[0] + " .poll-bubble");
     const arg = arguments[1];
     if (bubble === null) return null;
     ${script}`,
    [pollId, arg],
  ) as Promise<T>;
}

async function pollShows(selector: string, expected: string[], what: string): Promise<void> {
  await waitFor(
    async () => {
      const shown = await inPoll<string[] | null>(
        `return [...bubble.querySelectorAll(arg)].map((element) => element.textContent);`,
        selector,
      );
      return JSON.stringify(shown) === JSON.stringify(expected) ? true : null;
    },
    { timeoutMs: 10_000, what },
  );
}

async function questionDialog(): Promise<number> {
  const [dialog] = await waitFor(
    async () => {
      const found = await mappedWindows(session().env, DIALOG_TITLE);
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 10_000, what: "the question dialog" },
  );
  return dialog.id;
}

async function answerDialog(key: "Return" | "Escape"): Promise<void> {
  const id = await questionDialog();
  // The key goes to the focused window as a real key press: an event sent to
  // the dialog's own window can find it already replaced while GTK maps it.
  await xdotool("windowfocus", "--sync", String(id));
  await xdotool("key", key);
  await waitFor(async () => (await mappedWindows(session().env, DIALOG_TITLE)).length === 0, {
    timeoutMs: 10_000,
    what: "the dialog to close",
  });
}

function callsOf(method: string): number {
  return standins.control.readLog().filter((entry) => entry.kind === "rpc" && entry.name === method).length;
}

beforeAll(async () => {
  ({ standins, driven } = await openSignedIn(session(), alice, { id: CHANNEL, headerName: "Bob" }));
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

describe("a poll", () => {
  it("is created through the composer's editor and shows in Alice's list", async () => {
    await clickWhenReady(driven, ".attach-button", "the attach button");
    await clickWhenReady(driven, ".attach-menu-item.attach-poll", "the poll entry");
    await typeInto(".poll-create-modal .poll-create-input", 0, QUESTION);
    await typeInto(".poll-create-modal .poll-create-input", 1, "Noodles");
    await typeInto(".poll-create-modal .poll-create-input", 2, "Curry");
    await clickWhenReady(driven, ".poll-create-modal .modal-btn.primary", "the create button");

    pollId = await waitFor(
      async () =>
        (await driven.executeSync(
          `const row = [...document.querySelectorAll(".message-row")].find(
             (row) => row.querySelector(".poll-question")?.textContent === arguments[0]);
           return row === undefined ? null : row.id.slice("msg-".length);`,
          [QUESTION],
        )) as string | null,
      { timeoutMs: 10_000, what: "the poll's row" },
    );
    expect(standins.world.messages.get(pollId)?.metadata).toMatchObject({
      question: QUESTION,
      options: ["Noodles", "Curry"],
      multiple: false,
    });
    expect(await driven.executeSync(`return document.querySelector(".poll-create-modal") === null;`)).toBe(true);
  });

  it("shows Bob's vote as it is pushed, and the results once Alice has voted", async () => {
    await callAs(bob, "votePoll", { message_id: pollId, option_indices: [1] });
    await pollShows(".poll-voter-count", ["1 participant"], "Bob's vote in Alice's bubble");
    // Alice has not voted: she still chooses.
    expect(await inPoll<number>(`return bubble.querySelectorAll(".poll-option.selectable").length;`)).toBe(2);

    await inPoll(`bubble.querySelectorAll(".poll-option")[0].click(); return true;`);
    await clickWhenReady(driven, `#msg-${pollId} .poll-submit-btn`, "the vote button");
    await pollShows(".poll-option-count", ["1 (50%)", "1 (50%)"], "the results after Alice's vote");
    await pollShows(".poll-voter-count", ["2 participants"], "two voters");
  });

  it("closes only once the GTK question dialog is answered yes", async () => {
    await clickWhenReady(driven, `#msg-${pollId} .poll-close-btn`, "the close button");
    await answerDialog("Escape");
    expect(callsOf("closePoll")).toBe(0);
    expect(await inPoll<number>(`return bubble.querySelectorAll(".poll-closed-badge").length;`)).toBe(0);

    await clickWhenReady(driven, `#msg-${pollId} .poll-close-btn`, "the close button");
    await answerDialog("Return");
    await pollShows(".poll-closed-badge", ["Closed"], "the closed badge");
    expect(standins.world.messages.get(pollId)?.metadata?.closed).toBe(true);
    expect(await inPoll<number>(`return bubble.querySelectorAll("button").length;`)).toBe(0);
  });
});
