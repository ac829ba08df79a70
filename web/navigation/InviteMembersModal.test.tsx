// @vitest-environment happy-dom
/**
 * Adding people to a channel: who is offered, what is sent, and what a
 * refusal shows; the dialog frame's ways of closing.
 */
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { PERSONAL_TENANT_ID, type User } from "../server/records";
import { StorageClient } from "../server/storage";
import { channel } from "../widgets/testing/channels";
import { cleanup, click, mouseDown, one, pressKey, render, typeInto } from "../widgets/testing/render";
import { InviteMembersModal, type InviteMembersModalProps } from "./InviteMembersModal";
import { deferredServer, person, refusal, ROOM_FULL, withApp, type DeferredServer } from "./testing/pickerHarness";

const ME = person("me", "Me");
const ANN = person("u-ann", "Ann", { email: "ann@example.org" });
const BERT = person("u-bert", "Bert");
const CY = person("u-cy", "Cy");
const ROOM = channel("group", { id: "c-room", name: "Room" }, [{ id: BERT.id, userNickname: "Bert" }]);

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});

let server: DeferredServer;
let events: string[];
/** The web view's alert box (happy-dom has none). */
let alertBox: ReturnType<typeof vi.fn<(text: string) => void>>;

beforeEach(() => {
  server = deferredServer();
  events = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
  alertBox = vi.fn<(text: string) => void>();
  window.alert = alertBox;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

async function open(props: Partial<InviteMembersModalProps> = {}, people: User[] = [ANN, BERT, CY]) {
  render(
    withApp(
      server.app,
      <InviteMembersModal
        channel={ROOM}
        currentUser={ME}
        currentTenantId={PERSONAL_TENANT_ID}
        onClose={() => events.push("close")}
        onCreateWorkspace={() => events.push("createWorkspace")}
        {...props}
      />,
    ),
  );
  expect(one(".modal-user-list").textContent).toBe("Loading...");
  await server.of("getFriends")[0].answer({ friends: [ME, ...people] });
}

const names = () => [...document.querySelectorAll(".modal-user-name")].map((node) => node.textContent);
const row = (user: User) => one<HTMLButtonElement>(`.modal-user-item[data-user-id="${user.id}"]`);
const addButton = () => one<HTMLButtonElement>(".modal-create-btn");

describe("who is offered", () => {
  it("never lists the user or the channel's members, and searches names and addresses", async () => {
    await open();
    expect(one(".modal-header h3").textContent).toBe("Add members");
    expect(names()).toEqual(["Ann", "Cy"]);
    typeInto(one(".modal-search"), "example.org");
    expect(names()).toEqual(["Ann"]);
    typeInto(one(".modal-search"), "bert");
    expect(one(".modal-user-list").textContent).toBe("No results");
  });

  it("says so when everyone is in already", async () => {
    await open({}, [BERT]);
    expect(one(".modal-user-list").textContent).toBe("No contacts to add");
  });

  it("leaves out someone who joined while the dialog was open", async () => {
    const view = render(withApp(server.app, <div />));
    view.rerender(
      withApp(
        server.app,
        <InviteMembersModal channel={ROOM} currentUser={ME} currentTenantId={PERSONAL_TENANT_ID} onClose={() => {}} />,
      ),
    );
    await server.calls[0].answer({ friends: [ANN, CY] });
    const grown = { ...ROOM, members: [...ROOM.members, { ...ROOM.members[0], user_id: ANN.id }] };
    view.rerender(
      withApp(
        server.app,
        <InviteMembersModal channel={grown} currentUser={ME} currentTenantId={PERSONAL_TENANT_ID} onClose={() => {}} />,
      ),
    );
    expect(names()).toEqual(["Cy"]);
    expect(server.calls).toHaveLength(1);
  });
});

describe("adding", () => {
  it("sends the picked people once and closes on success", async () => {
    await open();
    expect(addButton().disabled).toBe(true);
    click(row(CY));
    click(row(ANN));
    expect(addButton().textContent).toBe("Add (2)");
    click(addButton());
    click(addButton());
    expect(addButton().textContent).toBe("Adding...");
    expect(server.of("addMember").map((call) => call.params)).toEqual([
      { channel_id: ROOM.id, user_ids: [CY.id, ANN.id] },
    ]);
    await server.of("addMember")[0].answer({});
    expect(events).toEqual(["close"]);
  });

  it("shows the alert for a refusal other than a full room and keeps the dialog and the picks", async () => {
    await open();
    click(row(ANN));
    const error = refusal({ code: 500, message: "down" });
    click(addButton());
    await server.of("addMember")[0].refuse(error);
    expect(console.error).toHaveBeenCalledWith("Failed to add members:", error);
    expect(alertBox).toHaveBeenCalledWith("Failed to add members.");
    expect(events).toEqual([]);
    expect(addButton()).toMatchObject({ disabled: false, textContent: "Add (1)" });
    expect(row(ANN).classList.contains("selected")).toBe(true);
    expect(document.querySelector(".modal-hint-error")).toBeNull();
  });

  it("shows the full-room notice whose link closes the dialog, then opens the team settings", async () => {
    await open();
    click(row(ANN));
    click(addButton());
    await server.of("addMember")[0].refuse(ROOM_FULL);
    expect(alertBox).not.toHaveBeenCalled();
    expect(one(".modal-hint-error").textContent).toContain("This room holds up to 3 people.");
    click(one(".channel-full-create"));
    expect(events).toEqual(["close", "createWorkspace"]);
  });

  it("offers no team link when nobody can open the team settings", async () => {
    await open({ onCreateWorkspace: undefined });
    click(row(ANN));
    click(addButton());
    await server.of("addMember")[0].refuse(ROOM_FULL);
    expect(one(".modal-hint-error")).toBeTruthy();
    expect(document.querySelector(".channel-full-create")).toBeNull();
  });
});

describe("closing", () => {
  it.each([
    ["Escape", () => pressKey("Escape", document.body), true],
    ["the close button", () => click(one(".modal-close")), true],
    ["a press on the backdrop", () => mouseDown(one(".modal-overlay")), true],
    ["a press inside the box", () => mouseDown(one(".modal-body")), false],
  ])("%s", async (_, act, closes) => {
    await open();
    act();
    expect(events).toEqual(closes ? ["close"] : []);
  });
});
