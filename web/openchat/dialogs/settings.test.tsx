// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { cleanup } from "../../widgets/testing/render";
import { openChatStore } from "../store";
import { OpenChatSettingsDialog } from "./OpenChatSettingsDialog";
import { button, press, renderInApp, settle } from "./testing/kit";

beforeAll(() => initTranslator("en"));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const BLOCKS = [
  { id: "b-1", nickname: "Olli", room_name: "Harbour Lounge" },
  { id: "b-2", nickname: "Pia", room_name: "Tea Room" },
];

function rows(): string[] {
  return [...document.querySelectorAll(".oc-block-row .oc-member-name")].map((row) => row.textContent ?? "");
}

async function renderSettings() {
  renderInApp(<OpenChatSettingsDialog onClose={vi.fn()} />);
  await settle();
}

describe("OpenChatSettingsDialog", () => {
  it("says so when no one is blocked", async () => {
    vi.spyOn(openChatStore, "blockList").mockResolvedValue([]);
    await renderSettings();
    expect(document.querySelector(".oc-empty")?.textContent).toBe("You haven't blocked anyone");
  });

  it.each([
    { what: "succeeds", unblocked: true, left: ["Pia"] },
    { what: "fails", unblocked: false, left: ["Olli", "Pia"] },
  ])("removes a row only when the unblock $what", async ({ unblocked, left }) => {
    vi.spyOn(openChatStore, "blockList").mockResolvedValue(BLOCKS);
    const unblock = vi.spyOn(openChatStore, "unblock").mockResolvedValue(unblocked);
    await renderSettings();
    expect(rows()).toEqual(["Olli", "Pia"]);
    await press(document.querySelectorAll<HTMLButtonElement>(".oc-unblock")[0]);
    expect(unblock).toHaveBeenCalledWith("b-1");
    expect(rows()).toEqual(left);
  });

  it("turns DM requests off through the store", async () => {
    vi.spyOn(openChatStore, "blockList").mockResolvedValue([]);
    const setRequestsOff = vi.spyOn(openChatStore, "setRequestsOff").mockResolvedValue();
    await renderSettings();
    const toggle = document.querySelector<HTMLInputElement>(".oc-switch-row input");
    if (toggle === null) throw new Error("no switch");
    expect(toggle.checked).toBe(false);
    await press(toggle);
    expect(setRequestsOff).toHaveBeenCalledWith(true);
    expect(button("✕")).toBeDefined();
  });
});
