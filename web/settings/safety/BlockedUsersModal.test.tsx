// @vitest-environment happy-dom
// The blocked-users list: avatars through the storage server's signed
// thumbnail, the initial otherwise; the scope note; unblocking after the
// question; refused loads and unblocks leaving the list as it was.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { StorageClient } from "../../server/storage";
import { AppContextProvider, createAppContext } from "../../app";
import { fakeServices } from "../../widgets/testing/fakeServices";
import { cleanup, click, one, render } from "../../widgets/testing/render";
import { BlockedUsersModal } from "./BlockedUsersModal";
import { buttonLabelled, scriptedServer, settle, texts } from "./testing";

const STORAGE = "https://storage.test";
const LIST = [
  { user_id: "u-bob", nickname: "Bob", avatar_url: "avatars/u-bob/face.png" },
  { user_id: "u-eve", nickname: "Eve", avatar_url: null },
  { user_id: "u-anon", nickname: "", avatar_url: "" },
];

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount(tenantId = "personal", isWorkspace = false) {
  const server = scriptedServer();
  const storage = new StorageClient();
  storage.initialize(STORAGE, { signSecret: "secret" });
  const app = createAppContext(fakeServices({}, { realtime: server.realtime, storage }));
  const onChanged = vi.fn();
  const onClose = vi.fn();
  const ui = (tenant: string) => (
    <AppContextProvider value={app}>
      <BlockedUsersModal tenantId={tenant} isWorkspace={isWorkspace} onChanged={onChanged} onClose={onClose} />
    </AppContextProvider>
  );
  const rendered = render(ui(tenantId));
  return { server, storage, onChanged, onClose, switchTo: (tenant: string) => rendered.rerender(ui(tenant)) };
}

async function answerList(server: ReturnType<typeof scriptedServer>, list: unknown[] = LIST) {
  const call = server.calls.filter((entry) => entry.method === "getBlockedUsers").at(-1);
  call?.answer({ blocked_users: list });
  await settle();
}

const rowNames = () => texts(".blocked-users-name");

describe("BlockedUsersModal", () => {
  it("loads the space's list and shows each avatar as a signed 72 px thumbnail, else the initial or ?", async () => {
    const { server, storage } = mount("t-1");
    expect(texts(".modal-empty")).toEqual(["Loading..."]);
    expect(server.calls.map((call) => [call.method, call.params])).toEqual([["getBlockedUsers", { tenant_id: "t-1" }]]);
    await answerList(server);

    expect(rowNames()).toEqual(["Bob", "Eve", ""]);
    const src = one<HTMLImageElement>('[data-user-id="u-bob"] img').getAttribute("src") ?? "";
    expect(src).toBe(storage.getThumbnailUrl("avatars/u-bob/face.png", 72));
    expect(src.startsWith(`${STORAGE}/`)).toBe(true);
    expect(new URL(src).searchParams.get("sig")).toBeTruthy();
    expect(texts(".blocked-users-avatar")).toEqual(["", "E", "?"]);
  });

  it.each([
    [false, "Blocks apply to all spaces (personal and teams)."],
    [true, "Blocks apply to all spaces, including this team and your personal space."],
  ])("notes the block's scope (workspace %s)", (isWorkspace, note) => {
    mount("t-1", isWorkspace);
    expect(texts(".safety-note")).toEqual([note]);
  });

  it("says so when nobody is blocked", async () => {
    const { server } = mount();
    await answerList(server, []);
    expect(texts(".modal-empty")).toEqual(["You haven't blocked anyone"]);
  });

  it("unblocks after the question, then reloads and reports the change", async () => {
    const { server, onChanged } = mount();
    await answerList(server);
    click(one('[data-user-id="u-eve"] .blocked-users-unblock'));
    expect(texts(".confirm-modal-message")).toEqual(["Unblock Eve?"]);
    expect(server.calls).toHaveLength(1);
    click(one(".prompt-modal-actions .primary"));

    const unblock = server.calls[1];
    expect([unblock.method, unblock.params]).toEqual(["unblockUser", { user_id: "u-eve" }]);
    unblock.answer();
    await settle();
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect(server.calls[2].method).toBe("getBlockedUsers");
    await answerList(server, [LIST[0]]);
    expect(rowNames()).toEqual(["Bob"]);
  });

  it("keeps the list when unblocking or reloading is refused, and reloads for another space", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { server, onChanged, switchTo } = mount("t-1");
    await answerList(server);
    click(one('[data-user-id="u-bob"] .blocked-users-unblock'));
    click(one(".prompt-modal-actions .primary"));
    server.calls[1].refuse(new Error("unblockUser is not allowed"));
    await settle();
    expect(onChanged).not.toHaveBeenCalled();
    expect(rowNames()).toEqual(["Bob", "Eve", ""]);
    expect(server.calls).toHaveLength(2);

    switchTo("t-2");
    expect(server.calls[2].params).toEqual({ tenant_id: "t-2" });
    server.calls[2].refuse(new Error("offline"));
    await settle();
    expect(rowNames()).toEqual(["Bob", "Eve", ""]);
    expect(console.error).toHaveBeenCalledTimes(2);
  });

  it("closes with its close button", () => {
    const { onClose } = mount();
    click(buttonLabelled("Close"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
