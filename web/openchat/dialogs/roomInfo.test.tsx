// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { cleanup, mouseDown, pressKey } from "../../widgets/testing/render";
import type { OpenChatRoomController } from "../types";
import { HandOverDialog } from "./HandOverDialog";
import { RoomInfoDialog, type RoomInfoPage } from "./RoomInfoDialog";
import {
  button,
  buttonTexts,
  fakeController,
  field,
  ME,
  member,
  press,
  renderInApp,
  room,
  settle,
  type,
} from "./testing/kit";

beforeAll(() => initTranslator("en"));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const OWNER_ME = member("m-me", "Mina", "owner");
const OLLI = member("m-olli", "Olli");
const PIA = member("m-pia", "Pia");

function title(): string | null {
  const titles = [...document.querySelectorAll(".oc-modal .modal-header h3")];
  return titles.at(-1)?.textContent ?? null;
}

/** A member row's nickname and tags. */
function memberRows(): string[][] {
  return [...document.querySelectorAll(".oc-member-list .oc-member-row")].map((row) =>
    [...row.querySelectorAll(".oc-member-name, .oc-tag")].map((part) => part.textContent ?? ""),
  );
}

function memberRow(nickname: string): HTMLButtonElement {
  const rows = [...document.querySelectorAll<HTMLButtonElement>(".oc-member-list .oc-member-row")];
  const found = rows.find((row) => row.querySelector(".oc-member-name")?.textContent === nickname);
  if (found === undefined) throw new Error(`no member row "${nickname}"`);
  return found;
}

async function renderInfo(overrides: Partial<OpenChatRoomController> = {}, initialPage?: RoomInfoPage) {
  const ctl = fakeController({ members: vi.fn(() => Promise.resolve([OWNER_ME, OLLI, PIA])), ...overrides });
  const props = { onClose: vi.fn(), onLeft: vi.fn(), onNotice: vi.fn(), onOpenDM: vi.fn() };
  const rendered = renderInApp(<RoomInfoDialog ctl={ctl} initialPage={initialPage} {...props} />);
  await settle();
  const rerender = async (next: Partial<OpenChatRoomController>) => {
    rendered.rerender(<RoomInfoDialog ctl={{ ...ctl, ...next }} initialPage={initialPage} {...props} />);
    await settle();
  };
  return { ctl, rerender, ...props };
}

describe("RoomInfoDialog info page", () => {
  it.each([
    { what: "the owner of an open room", me: OWNER_ME, closed: false, tools: true },
    { what: "the owner of a closed room", me: OWNER_ME, closed: true, tools: false },
    { what: "a member", me: ME, closed: false, tools: false },
  ])("shows the owner tools to $what: $tools", async ({ me, closed, tools }) => {
    await renderInfo({ me, closed, room: room({ closed }) });
    const texts = buttonTexts();
    for (const tool of ["Edit room", "Hand over room", "Close room"]) expect(texts.includes(tool)).toBe(tools);
  });

  it("lists the members with the owner and me tags, and opens another member's sheet", async () => {
    await renderInfo({ me: OWNER_ME });
    expect(memberRows()).toEqual([["Mina", "Owner", "Me"], ["Olli"], ["Pia"]]);
    expect(document.body.textContent).toContain("Members 3");
    await press(memberRow("Pia"));
    expect(title()).toBe("Pia");
  });

  it("closes the member sheet on Escape before the room info, and on a backdrop press", async () => {
    const info = await renderInfo({ me: OWNER_ME });
    await press(memberRow("Olli"));
    pressKey("Escape");
    expect(title()).toBe("Room info");
    expect(info.onClose).not.toHaveBeenCalled();
    pressKey("Escape");
    expect(info.onClose).toHaveBeenCalledTimes(1);
    mouseDown(document.querySelector(".modal-overlay") ?? document.body);
    expect(info.onClose).toHaveBeenCalledTimes(2);
  });

  it("loads the members again when my nickname changes, not on every new controller record", async () => {
    const info = await renderInfo({ me: OWNER_ME });
    expect(info.ctl.members).toHaveBeenCalledTimes(1);
    await info.rerender({ me: OWNER_ME, items: [] });
    expect(info.ctl.members).toHaveBeenCalledTimes(1);
    await info.rerender({ me: { ...OWNER_ME, nickname: "Mina2" } });
    expect(info.ctl.members).toHaveBeenCalledTimes(2);
  });

  it("leaves after the confirmation and reports it", async () => {
    const info = await renderInfo();
    await press(button("Leave room"));
    expect(info.ctl.leave).not.toHaveBeenCalled();
    await press(button("Leave room", document.querySelector(".prompt-modal-actions") ?? document));
    expect(info.ctl.leave).toHaveBeenCalled();
    expect(info.onLeft).toHaveBeenCalled();
  });

  it("changes the notification setting", async () => {
    const info = await renderInfo();
    const select = document.querySelector<HTMLSelectElement>(".oc-notification select");
    if (select === null) throw new Error("no select");
    expect([...select.options].map((option) => option.textContent)).toEqual(["All messages", "Mentions only", "Off"]);
    select.value = "mention";
    select.dispatchEvent(new Event("change", { bubbles: true }));
    expect(info.ctl.setNotification).toHaveBeenCalledWith("mention");
  });

  it("opens the hand-over-and-leave page when the controller asks for it, and clears the flag", async () => {
    const info = await renderInfo({ me: OWNER_ME, leave: vi.fn(() => Promise.resolve(false)) });
    await info.rerender({ me: OWNER_ME, needsHandOver: true });
    expect(title()).toBe("Hand over and leave");
    expect(info.ctl.clearNeedsHandOver).toHaveBeenCalled();
  });

  it("shows nothing before the controller has the room and me", async () => {
    await renderInfo({ room: null });
    expect(document.querySelector(".oc-modal")).toBeNull();
  });
});

describe("RoomInfoDialog pages", () => {
  it("returns from a sub-page to the info page, but closes when opened on it", async () => {
    await renderInfo({ me: OWNER_ME });
    await press(button("Edit room"));
    expect(title()).toBe("Edit room");
    await press(button("Cancel"));
    expect(title()).toBe("Room info");
    cleanup();
    const opened = await renderInfo({ me: OWNER_ME }, "profile");
    await press(button("Cancel"));
    expect(opened.onClose).toHaveBeenCalled();
  });

  it("after a hand-over without leaving, tells so and goes back to info", async () => {
    const info = await renderInfo({ me: OWNER_ME });
    await press(button("Hand over room"));
    await press(memberRow("Olli"));
    await press(button("Hand the room over to Olli?", document.querySelector(".prompt-modal-actions") ?? document));
    expect(info.ctl.handOver).toHaveBeenCalledWith("m-olli", false);
    expect(info.onNotice).toHaveBeenCalledWith("The room has been handed over.");
    expect(title()).toBe("Room info");
  });

  it("saves the profile with a removed photo as an empty path and shows a refusal", async () => {
    const changeProfile = vi
      .fn<OpenChatRoomController["changeProfile"]>()
      .mockResolvedValueOnce("That nickname is already taken in this room")
      .mockResolvedValueOnce(null);
    const info = await renderInfo({ me: { ...ME, avatar_url: "open_chat/avatars/me.jpg" }, changeProfile }, "profile");
    await press(button("Remove photo"));
    type(field("Nickname"), " Olli ");
    await press(button("Save"));
    expect(changeProfile).toHaveBeenCalledWith("Olli", "");
    expect(document.querySelector(".oc-error")?.textContent).toBe("ⓘ That nickname is already taken in this room");
    expect(info.onClose).not.toHaveBeenCalled();
    await press(button("Save"));
    expect(info.onClose).toHaveBeenCalled();
  });

  it("edits the room with trimmed texts and no photo path when the photo was left alone", async () => {
    const updateRoom = vi.fn(() => Promise.reject(new Error("socket closed")));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await renderInfo({ me: OWNER_ME, room: room({ language: "ja" }), updateRoom }, "edit");
    type(field("Room name"), " Harbour ");
    type(field("Description (optional)"), " Boats ");
    await press(button("Save"));
    expect(updateRoom).toHaveBeenCalledWith("Harbour", "Boats", "ja", undefined);
    expect(document.querySelector(".oc-error")?.textContent).toBe("ⓘ Please try again in a moment");
    expect(field("Room name").value).toBe(" Harbour ");
  });

  it("keeps Save disabled for a room name of spaces", async () => {
    await renderInfo({ me: OWNER_ME }, "edit");
    type(field("Room name"), "   ");
    expect(button("Save").disabled).toBe(true);
  });
});

describe("HandOverDialog", () => {
  it("lists the other members only", () => {
    renderInApp(
      <HandOverDialog ctl={fakeController()} members={[ME, OLLI]} leaveAfter onBack={vi.fn()} onDone={vi.fn()} />,
    );
    expect(memberRows()).toEqual([["Olli"]]);
    expect(title()).toBe("Hand over and leave");
  });

  it("says so when there is no one else", () => {
    renderInApp(
      <HandOverDialog ctl={fakeController()} members={[ME]} leaveAfter={false} onBack={vi.fn()} onDone={vi.fn()} />,
    );
    expect(document.querySelector(".oc-empty")?.textContent).toBe(
      "There's no one else in the room to hand it over to.",
    );
  });

  it("reports done only when the hand-over succeeded", async () => {
    const onDone = vi.fn();
    const ctl = fakeController({ handOver: vi.fn(() => Promise.resolve(false)) });
    renderInApp(<HandOverDialog ctl={ctl} members={[ME, OLLI]} leaveAfter onBack={vi.fn()} onDone={onDone} />);
    await press(memberRow("Olli"));
    await press(button("Hand the room over to Olli?", document.querySelector(".prompt-modal-actions") ?? document));
    expect(ctl.handOver).toHaveBeenCalledWith("m-olli", true);
    expect(onDone).not.toHaveBeenCalled();
  });
});
