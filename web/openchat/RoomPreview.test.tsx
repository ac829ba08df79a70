// @vitest-environment happy-dom
/** The preview of a room: entering as a member, joining, why joining is not possible, and a room that is gone. */
import { act } from "react";
import { afterEach, beforeAll, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { initTranslator } from "../appearance/i18n";
import type { OpenChatRoomInfo } from "../server/featureRecords";
import { fakeServices } from "../widgets/testing/fakeServices";
import { cleanup, click, render } from "../widgets/testing/render";
import { RoomPreview } from "./RoomPreview";
import { openChatStore } from "./store";
import { member, room, ROOM_ID } from "./testing/fakeRoomController";
import type { OpenChatSelection } from "./types";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function preview(answer: Promise<OpenChatRoomInfo>) {
  vi.spyOn(openChatStore, "roomInfo").mockReturnValue(answer);
  const selections: (OpenChatSelection | null)[] = [];
  const app = createAppContext(fakeServices());
  const { container } = render(
    <AppContextProvider value={app}>
      <RoomPreview roomId={ROOM_ID} onSelect={(selection) => selections.push(selection)} isNarrow={false} />
    </AppContextProvider>,
  );
  await act(async () => {
    await answer.catch(() => undefined);
  });
  return { container, selections };
}

const info = (fields: Partial<OpenChatRoomInfo>): OpenChatRoomInfo => ({
  room: room({ is_member: false, me: null, member_count: 7, max_members: 100 }),
  me: null,
  can_join: false,
  reason: "",
  ...fields,
});

it.each<[string, Partial<OpenChatRoomInfo>, string]>([
  ["a member enters", { me: member() }, "Enter room"],
  ["someone who may join gets the hint and Join", { can_join: true }, "Join"],
])("%s", async (_, fields, action) => {
  const { container, selections } = await preview(Promise.resolve(info(fields)));
  expect(container.querySelector(".oc-preview-name")?.textContent).toBe("Harbour Lounge");
  expect(container.querySelector(".oc-preview-meta")?.textContent).toContain("7/100 members");
  const button = container.querySelector<HTMLButtonElement>(".oc-preview-action");
  expect(button?.textContent).toBe(action);
  if (action === "Enter room") {
    click(button as HTMLButtonElement);
    expect(selections).toEqual([{ kind: "room", id: ROOM_ID }]);
  } else {
    expect(container.querySelector(".oc-preview-hint")?.textContent).toBe(
      "You'll see the latest 50 messages when you join.",
    );
  }
});

it.each<[string, string]>([
  ["open_chat_full", "This room is full"],
  ["something_new", "Please try again in a moment"],
])("a refusal %s shows its reason and no action", async (reason, text) => {
  const { container } = await preview(Promise.resolve(info({ reason })));
  expect(container.querySelector(".oc-blocked-reason")?.textContent).toBe(text);
  expect(container.querySelector(".oc-preview-action")).toBeNull();
});

it("a room that cannot be loaded says so", async () => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  const { container } = await preview(Promise.reject(new Error("not found")));
  expect(container.querySelector(".oc-centre")?.textContent).toBe("This room doesn't exist or was removed.");
});
