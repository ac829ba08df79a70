// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import type { OpenChatRelation } from "../../server/featureRecords";
import { cleanup } from "../../widgets/testing/render";
import type { OpenChatRoomController } from "../types";
import { MemberSheet } from "./MemberSheet";
import { button, buttonTexts, fakeController, member, press, refused, renderInApp, settle } from "./testing/kit";

beforeAll(() => initTranslator("en"));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const OLLI = { member_id: "m-olli", nickname: "Olli", avatar_url: null };

function relationOf(state: OpenChatRelation["state"]): OpenChatRelation {
  return { state, dm_id: state === "dm" ? "dm-7" : "", request_id: state === "incoming" ? "req-3" : "" };
}

async function renderSheet(overrides: Partial<OpenChatRoomController> = {}) {
  const ctl = fakeController(overrides);
  const props = { onClose: vi.fn(), onNotice: vi.fn(), onOpenDM: vi.fn() };
  renderInApp(<MemberSheet person={OLLI} ctl={ctl} {...props} />);
  await settle();
  return { ctl, ...props };
}

/** The sheet's own buttons, without the title bar's close button. */
function sheetButtons(): string[] {
  return buttonTexts(document.querySelector(".oc-person .modal-body") ?? document);
}

describe("MemberSheet entries", () => {
  const owner = member("m-me", "Mina", "owner");
  it.each<{
    what: string;
    ctl: Partial<OpenChatRoomController>;
    relation?: OpenChatRelation["state"];
    shown: string[];
  }>([
    { what: "a member in a room", ctl: {}, relation: "none", shown: ["Request DM", "Block", "Report"] },
    {
      what: "the owner in a room",
      ctl: { me: owner },
      relation: "none",
      shown: ["Request DM", "Block", "Report", "Remove from room"],
    },
    { what: "the owner in a DM", ctl: { me: owner, isDM: true, room: null }, shown: ["Block", "Report"] },
    { what: "a closed room", ctl: { closed: true }, shown: ["Block", "Report"] },
    { what: "an existing DM", ctl: {}, relation: "dm", shown: ["Open DM", "Block", "Report"] },
    { what: "a sent request", ctl: {}, relation: "sent", shown: ["Requested", "Block", "Report"] },
    { what: "an incoming request", ctl: {}, relation: "incoming", shown: ["Accept request", "Block", "Report"] },
    {
      what: "someone already blocked",
      ctl: { blocked: new Set(["m-olli"]) },
      relation: "none",
      shown: ["Request DM", "Blocked", "Report"],
    },
  ])("for $what", async ({ ctl, relation, shown }) => {
    const relationSpy = vi.fn(() => Promise.resolve(relationOf(relation ?? "none")));
    await renderSheet({ ...ctl, relation: relationSpy });
    expect(sheetButtons()).toEqual(shown);
    expect(relationSpy).toHaveBeenCalledTimes(relation === undefined ? 0 : 1);
  });

  it("keeps the request button disabled until the relation is known", async () => {
    await renderSheet({ relation: () => new Promise(() => {}) });
    expect(button("Request DM").disabled).toBe(true);
  });

  it("shows a sent request as a disabled button", async () => {
    await renderSheet({ relation: () => Promise.resolve(relationOf("sent")) });
    expect(button("Requested").disabled).toBe(true);
  });
});

describe("MemberSheet actions", () => {
  it("opens the existing DM", async () => {
    const sheet = await renderSheet({ relation: () => Promise.resolve(relationOf("dm")) });
    await press(button("Open DM"));
    expect(sheet.onClose).toHaveBeenCalled();
    expect(sheet.onOpenDM).toHaveBeenCalledWith("dm-7");
  });

  it.each([
    { what: "a sent request", outcome: {}, notice: "DM request sent", dm: null },
    { what: "an existing DM", outcome: { dmId: "dm-2" }, notice: null, dm: "dm-2" },
    {
      what: "a refusal",
      outcome: { text: "This person isn't accepting DM requests" },
      notice: "This person isn't accepting DM requests",
      dm: null,
    },
  ])("requests a DM and shows $what", async ({ outcome, notice, dm }) => {
    const request = vi.fn(() => Promise.resolve(outcome));
    const sheet = await renderSheet({ request });
    await press(button("Request DM"));
    expect(request).toHaveBeenCalledWith("m-olli");
    expect(sheet.onClose).toHaveBeenCalled();
    if (notice === null) expect(sheet.onNotice).not.toHaveBeenCalled();
    else expect(sheet.onNotice).toHaveBeenCalledWith(notice);
    if (dm === null) expect(sheet.onOpenDM).not.toHaveBeenCalled();
    else expect(sheet.onOpenDM).toHaveBeenCalledWith(dm);
  });

  it("accepts an incoming request and opens the new DM", async () => {
    const acceptRequest = vi.fn(() => Promise.resolve({ dmId: "dm-new" }));
    const sheet = await renderSheet({ relation: () => Promise.resolve(relationOf("incoming")), acceptRequest });
    await press(button("Accept request"));
    expect(acceptRequest).toHaveBeenCalledWith("req-3");
    expect(sheet.onOpenDM).toHaveBeenCalledWith("dm-new");
  });

  it.each([
    { entry: "Block", confirm: "Block", op: "block" as const },
    { entry: "Remove from room", confirm: "Remove from room", op: "kick" as const },
  ])("$entry asks first, then acts and closes", async ({ entry, confirm, op }) => {
    const sheet = await renderSheet({ me: member("m-me", "Mina", "owner") });
    await press(button(entry, document.querySelector(".oc-person") ?? document));
    expect(sheet.ctl[op]).not.toHaveBeenCalled();
    await press(button(confirm, document.querySelector(".prompt-modal-actions") ?? document));
    expect(sheet.ctl[op]).toHaveBeenCalledWith("m-olli");
    expect(sheet.onClose).toHaveBeenCalled();
  });

  it("shows the already-reported notice instead of the reasons", async () => {
    const sheet = await renderSheet({ reportBlockedNotice: () => Promise.resolve("You've already reported this.") });
    await press(button("Report"));
    expect(sheet.onNotice).toHaveBeenCalledWith("You've already reported this.");
    expect(sheet.onClose).toHaveBeenCalled();
    expect(document.querySelector(".oc-report")).toBeNull();
  });

  it("reports the member with the picked reason and shows the answer", async () => {
    const report = vi.fn(() => Promise.resolve("Thanks. Your report has been received."));
    const sheet = await renderSheet({ report });
    await press(button("Report"));
    await press(button("Spam or flooding"));
    expect(report).toHaveBeenCalledWith("m-olli", undefined, "spam", "");
    expect(sheet.onClose).toHaveBeenCalled();
    expect(sheet.onNotice).toHaveBeenCalledWith("Thanks. Your report has been received.");
  });

  it("shows a refused report's reason", async () => {
    const sheet = await renderSheet({ report: () => Promise.reject(refused("open_chat_report_limit")) });
    await press(button("Report"));
    await press(button("Scam or asking for money"));
    expect(sheet.onNotice).toHaveBeenCalledWith("You've reached today's report limit");
  });
});
