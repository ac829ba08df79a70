// @vitest-environment happy-dom
/**
 * The DM segment's answers to a received request: accepting opens the new
 * DM or shows why it could not, declining fails quietly, and a report first
 * asks whether it was reported already and then tells how it went.
 */
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { AppContextProvider, createAppContext } from "../app";
import type { OpenChatDM, OpenChatRequest } from "../server/featureRecords";
import { RpcError } from "../server/rpcError";
import { fakeServices } from "../widgets/testing/fakeServices";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { DMSegment } from "./DMSegment";
import { openChatStore } from "./store";
import type { OpenChatSelection } from "./types";

const REQUEST: OpenChatRequest = {
  id: "request-1",
  from: { nickname: "Skipper", avatar_url: null },
  to: null,
  room: { name: "Harbour Lounge" },
};

let notices: string[];
let selections: OpenChatSelection[];

beforeAll(() => initTranslator("en"));

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function show(lists: { requests?: OpenChatRequest[]; dms?: OpenChatDM[]; sent?: OpenChatRequest[] }): void {
  notices = [];
  selections = [];
  render(
    <AppContextProvider value={createAppContext(fakeServices())}>
      <DMSegment
        requests={lists.requests ?? []}
        dms={lists.dms ?? []}
        sentRequests={lists.sent ?? []}
        selection={null}
        onSelect={(selection) => selections.push(selection)}
        onNotice={(text) => notices.push(text)}
      />
    </AppContextProvider>,
  );
}

/** Lets the store calls' answers and the updates they cause run. */
async function settle(): Promise<void> {
  await act(async () => {
    for (let round = 0; round < 5; round++) await Promise.resolve();
  });
}

function requestButton(label: string): HTMLButtonElement {
  const found = [...document.querySelectorAll<HTMLButtonElement>(".oc-request button")].find(
    (button) => button.textContent === label,
  );
  if (found === undefined) throw new Error(`no ${label} button`);
  return found;
}

const refused = (reason?: string) => new RpcError({ code: 409, message: "refused", reason });

describe("accepting a request", () => {
  it("opens the new DM, and answers the request once however often it is pressed", async () => {
    const respond = vi.spyOn(openChatStore, "respond").mockResolvedValue("dm-9");
    show({ requests: [REQUEST] });
    click(requestButton("Accept"));
    click(requestButton("Accept"));
    await settle();
    expect(respond.mock.calls).toEqual([["request-1", true]]);
    expect(selections).toEqual([{ kind: "dm", id: "dm-9" }]);
  });

  it.each([
    { reason: "open_chat_dm_exists", notice: "You already have a DM with them" },
    { reason: "something_new", notice: "Please try again in a moment" },
    { reason: undefined, notice: "Please try again in a moment" },
  ])("shows the text of a refusal ($reason)", async ({ reason, notice }) => {
    vi.spyOn(openChatStore, "respond").mockRejectedValue(refused(reason));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    show({ requests: [REQUEST] });
    click(requestButton("Accept"));
    await settle();
    expect(notices).toEqual([notice]);
    expect(selections).toEqual([]);
    expect(requestButton("Accept").disabled).toBe(false);
  });

  it("declines without a notice, even when the server refuses", async () => {
    const respond = vi.spyOn(openChatStore, "respond").mockRejectedValue(refused("open_chat_target_missing"));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    show({ requests: [REQUEST] });
    click(requestButton("Decline"));
    await settle();
    expect(respond.mock.calls).toEqual([["request-1", false]]);
    expect(notices).toEqual([]);
  });
});

describe("reporting a request", () => {
  it("says it was reported already without asking for a reason", async () => {
    const check = vi.spyOn(openChatStore, "alreadyReported").mockResolvedValue(true);
    show({ requests: [REQUEST] });
    click(requestButton("Report"));
    await settle();
    expect(check.mock.calls).toEqual([[{ requestId: "request-1" }]]);
    expect(notices).toEqual(["You've already reported this."]);
    expect(document.querySelector(".oc-report")).toBeNull();
  });

  it.each([
    {
      outcome: "a first report",
      answer: () => Promise.resolve(false),
      notice: "Thanks. Your report has been received.",
    },
    { outcome: "a repeat", answer: () => Promise.resolve(true), notice: "You've already reported this." },
    {
      outcome: "a refusal",
      answer: () => Promise.reject(refused("open_chat_report_limit")),
      notice: "You've reached today's report limit",
    },
  ])("sends the chosen reason and tells of $outcome", async ({ answer, notice }) => {
    vi.spyOn(openChatStore, "alreadyReported").mockResolvedValue(false);
    const report = vi.spyOn(openChatStore, "report").mockImplementation(answer);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    show({ requests: [REQUEST] });
    click(requestButton("Report"));
    await settle();
    const spam = [...document.querySelectorAll(".oc-report .oc-menu-item")].find(
      (item) => item.textContent === "Spam or flooding",
    );
    if (spam === undefined) throw new Error("no spam reason");
    click(spam);
    await settle();
    expect(report.mock.calls).toEqual([[{ requestId: "request-1" }, "spam", ""]]);
    expect(notices).toEqual([notice]);
    expect(document.querySelector(".oc-report")).toBeNull();
  });
});

describe("the lists", () => {
  it("shows the empty placeholder only when no request, DM or sent request is left", () => {
    show({});
    expect(one(".oc-placeholder").textContent).toBe(
      "No DMs yetOpen someone's profile in a room to send them a DM request.",
    );
    cleanup();
    show({ sent: [{ ...REQUEST, from: null, to: { nickname: "Gull", avatar_url: null } }] });
    expect(document.querySelector(".oc-placeholder")).toBeNull();
    expect(one(".oc-waiting").textContent).toContain("Requested");
  });
});
