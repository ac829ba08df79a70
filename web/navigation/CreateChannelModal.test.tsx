// @vitest-environment happy-dom
/**
 * The new-conversation dialog over a server the test answers: its modes and
 * back button, the list statuses, what each creation sends and does with the
 * answer or the refusal, the meeting cap, and answers for a space the user
 * has left.
 */
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { PERSONAL_TENANT_ID, type User } from "../server/records";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, render, typeInto } from "../widgets/testing/render";
import { CreateChannelModal, type CreateChannelModalProps } from "./CreateChannelModal";
import { deferredServer, person, refusal, ROOM_FULL, withApp, type DeferredServer } from "./testing/pickerHarness";

const ME = person("me", "Me");
const ANN = person("u-ann", "Ann", { email: "ann@example.org" });
const BERT = person("u-bert", "Bert", { status_message: "On holiday" });
const CY = person("u-cy", "Cy");
const TEAM = "team-1";
const OTHER_TEAM = "team-2";

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});

let server: DeferredServer;
let events: string[];

beforeEach(() => {
  server = deferredServer();
  events = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function open(props: Partial<CreateChannelModalProps> = {}) {
  const ui = (more: Partial<CreateChannelModalProps>) =>
    withApp(
      server.app,
      <CreateChannelModal
        currentUser={ME}
        currentTenantId={PERSONAL_TENANT_ID}
        onClose={() => events.push("close")}
        onCreated={(channel) => events.push(`created:${channel.id}`)}
        onMeetingCreated={(id) => events.push(`meeting:${id}`)}
        onCreateWorkspace={() => events.push("createWorkspace")}
        {...props}
        {...more}
      />,
    );
  const rendered = render(ui({}));
  return { switchSpace: (currentTenantId: string) => rendered.rerender(ui({ currentTenantId })) };
}

const friends = (...users: User[]) => ({ friends: [ME, ...users] });
const members = (...users: User[]) => ({ members: [ME, ...users].map((user) => ({ user_id: user.id, user })) });

const title = () => one(".modal-header h3").textContent;
const names = () => [...document.querySelectorAll(".modal-user-name")].map((node) => node.textContent);
const listStatus = () => document.querySelector(".modal-user-list .modal-empty")?.textContent ?? null;
const createButton = () => one<HTMLButtonElement>(".modal-create-btn");
const row = (user: User) => one<HTMLButtonElement>(`.modal-user-item[data-user-id="${user.id}"]`);
const searchBox = () => one<HTMLInputElement>(".modal-search:not(.modal-group-name)");
const firstChip = () => document.querySelector(".modal-member-chip") ?? document.body;
/** In the meeting mode: the title, then the picker's search. */
const meetingBoxes = () => document.querySelectorAll<HTMLInputElement>(".modal-search");
const chips = () => [...document.querySelectorAll(".modal-member-chip")].map((chip) => chip.textContent);

function chooseMode(label: string): void {
  const option = [...document.querySelectorAll(".modal-option")].find((node) => node.textContent?.includes(label));
  if (option === undefined) throw new Error(`no option ${label}`);
  click(option);
}

describe("modes", () => {
  it("starts with the three options, and back clears the group's state but keeps the meeting's", async () => {
    open();
    expect(title()).toBe("New chat");
    expect([...document.querySelectorAll(".modal-option-title")].map((node) => node.textContent)).toEqual([
      "1:1 chat",
      "Group chat",
      "Video meeting",
    ]);
    expect(document.querySelector(".modal-back")).toBeNull();

    chooseMode("Group chat");
    expect(title()).toBe("Group chat");
    await server.of("getFriends")[0].answer(friends(ANN, BERT));
    typeInto(one(".modal-group-name"), "Trip");
    click(row(ANN));
    typeInto(searchBox(), "b");
    click(one(".modal-back"));
    expect(title()).toBe("New chat");

    chooseMode("Video meeting");
    typeInto(meetingBoxes()[0], "Sync");
    await server.of("getFriends")[1].answer(friends(ANN, BERT));
    click(row(BERT));
    click(one(".modal-back"));

    chooseMode("Group chat");
    await server.of("getFriends")[2].answer(friends(ANN, BERT));
    expect(one<HTMLInputElement>(".modal-group-name").value).toBe("");
    expect(searchBox().value).toBe("");
    expect(chips()).toEqual([]);
    click(one(".modal-back"));
    chooseMode("Video meeting");
    expect(meetingBoxes()[0].value).toBe("Sync");
    expect(chips()).toEqual(["Bert ✕"]);
  });

  it.each([
    ["dm", "1:1 chat"],
    ["group", "Group chat"],
    ["meeting", "Video meeting"],
  ] as const)("opened as %s has no back button", (mode, heading) => {
    open({ initialMode: mode });
    expect(title()).toBe(heading);
    expect(document.querySelector(".modal-back")).toBeNull();
  });

  it("loads the candidates again each time the direct or group mode is entered", () => {
    open();
    chooseMode("1:1 chat");
    click(one(".modal-back"));
    chooseMode("Group chat");
    expect(server.calls.map((call) => call.method)).toEqual(["getFriends", "getFriends"]);
  });
});

describe("list statuses", () => {
  it.each([
    ["personal space, nobody", PERSONAL_TENANT_ID, friends(), "", "No contacts yet"],
    ["workspace, nobody", TEAM, members(), "", "No teammates yet"],
    ["a search that finds nobody", PERSONAL_TENANT_ID, friends(ANN), "zz", "No results"],
  ])("%s", async (_, space, answer, search, text) => {
    open({ initialMode: "dm", currentTenantId: space });
    expect(listStatus()).toBe("Loading...");
    await server.calls[0].answer(answer);
    typeInto(searchBox(), search);
    expect(listStatus()).toBe(text);
  });

  it("asks a workspace for its members and leaves out the user", async () => {
    open({ initialMode: "group", currentTenantId: TEAM });
    expect(server.calls[0]).toMatchObject({ method: "getTenantMembers", params: { tenant_id: TEAM } });
    await server.calls[0].answer(members(ANN, BERT));
    expect(names()).toEqual(["Ann", "Bert"]);
    expect(one(".modal-user-status", row(BERT)).textContent).toBe("On holiday");
  });

  it("shows an unnamed person as unknown with a question mark", async () => {
    open({ initialMode: "dm" });
    await server.calls[0].answer({ friends: [{ id: "u-nameless" }] });
    expect(names()).toEqual(["Unknown"]);
    expect(one(".modal-user-avatar").textContent).toBe("?");
  });
});

describe("one-to-one chat", () => {
  it("finds a person by e-mail address and opens the chat once however often the row is clicked", async () => {
    open({ initialMode: "dm" });
    await server.calls[0].answer(friends(ANN, BERT));
    typeInto(searchBox(), "ANN@EXAMPLE");
    expect(names()).toEqual(["Ann"]);
    click(row(ANN));
    click(row(ANN));
    expect(server.of("createDirect").map((call) => call.params)).toEqual([{ user_id: ANN.id }]);
    expect(row(ANN).disabled).toBe(true);
    await server.of("createDirect")[0].answer({ id: "c-dm", type: "direct" });
    expect(events).toEqual(["created:c-dm"]);
  });

  it("logs a refusal and lets the user try again", async () => {
    open({ initialMode: "dm" });
    await server.calls[0].answer(friends(ANN));
    click(row(ANN));
    await server.of("createDirect")[0].refuse(new Error("RPC Error 500: down"));
    expect(console.error).toHaveBeenCalledWith("Failed to create DM:", expect.any(Error));
    expect(row(ANN).disabled).toBe(false);
    click(row(ANN));
    expect(server.of("createDirect")).toHaveLength(2);
    expect(events).toEqual([]);
  });
});

describe("group chat", () => {
  it("previews the untitled name, and sends an empty name with the people in picking order", async () => {
    open({ initialMode: "group" });
    await server.calls[0].answer(friends(ANN, BERT, CY));
    const name = one<HTMLInputElement>(".modal-group-name");
    expect(name.placeholder).toBe("Group name (optional)");
    expect(createButton().disabled).toBe(true);
    click(row(CY));
    click(row(ANN));
    expect(name.placeholder).toBe("Cy, Ann");
    expect(chips()).toEqual(["Cy ✕", "Ann ✕"]);
    expect(one(".modal-check", row(CY)).textContent).toBe("✓");
    expect(createButton().textContent).toBe("Create group (2)");
    typeInto(name, "   ");
    click(createButton());
    click(createButton());
    expect(createButton().textContent).toBe("Creating...");
    expect(server.of("createChannel").map((call) => call.params)).toEqual([
      { type: "group", name: "", member_ids: [CY.id, ANN.id], tenant_id: "" },
    ]);
    await server.of("createChannel")[0].answer({ id: "c-group", type: "group", name: "" });
    expect(events).toEqual(["created:c-group"]);
  });

  it("unpicks a person from the chip", async () => {
    open({ initialMode: "group" });
    await server.calls[0].answer(friends(ANN, BERT));
    click(row(ANN));
    click(row(BERT));
    click(firstChip());
    expect(chips()).toEqual(["Bert ✕"]);
    expect(row(ANN).classList.contains("selected")).toBe(false);
  });

  it("names the workspace when created there", async () => {
    open({ initialMode: "group", currentTenantId: TEAM });
    await server.calls[0].answer(members(ANN));
    typeInto(one(".modal-group-name"), " Planning ");
    click(row(ANN));
    click(createButton());
    expect(server.of("createChannel")[0].params).toEqual({
      type: "group",
      name: "Planning",
      member_ids: [ANN.id],
      tenant_id: TEAM,
    });
  });

  it.each([
    ["a full room shows the notice", ROOM_FULL, true],
    ["another refusal shows nothing", refusal({ code: 500, message: "down" }), false],
  ])("%s and lets the user try again", async (_, error, notice) => {
    open({ initialMode: "group" });
    await server.calls[0].answer(friends(ANN));
    click(row(ANN));
    click(createButton());
    await server.of("createChannel")[0].refuse(error);
    expect(console.error).toHaveBeenCalledWith("Failed to create group:", error);
    expect(createButton().disabled).toBe(false);
    expect(document.querySelector(".modal-hint-error") !== null).toBe(notice);
    if (!notice) return;
    expect(one(".modal-hint-error").textContent).toContain("This room holds up to 3 people.");
    click(createButton());
    // A new attempt forgets the last refusal.
    expect(document.querySelector(".modal-hint-error")).toBeNull();
    await server.of("createChannel")[1].refuse(error);
    click(one(".channel-full-create"));
    expect(events).toEqual(["close", "createWorkspace"]);
  });
});

describe("meeting", () => {
  const crowd = Array.from({ length: 11 }, (_, i) => person(`u-p${i + 1}`, `P${String(i + 1).padStart(2, "0")}`));

  async function pickCrowd(count: number): Promise<void> {
    await server.of("getFriends")[0].answer(friends(...crowd));
    const pickerSearch = meetingBoxes()[1];
    for (const user of crowd.slice(0, count)) {
      typeInto(pickerSearch, user.nickname);
      click(row(user));
    }
  }

  it("allows 9 people in the personal space, refuses a tenth, and allows again once one is unpicked", async () => {
    open({ initialMode: "meeting" });
    await pickCrowd(9);
    expect(createButton()).toMatchObject({ disabled: false, textContent: "Start meeting (9)" });
    expect(document.querySelector(".modal-hint-error")).toBeNull();
    typeInto(meetingBoxes()[1], "P10");
    click(row(crowd[9]));
    expect(one(".modal-hint-error").textContent).toBe(
      "Meetings are up to 10 people (11 including you). Please remove some to start.",
    );
    expect(createButton().disabled).toBe(true);
    click(firstChip());
    expect(document.querySelector(".modal-hint-error")).toBeNull();
    expect(createButton().disabled).toBe(false);
  });

  it("leaves the cap of a workspace to the server", async () => {
    open({ initialMode: "meeting", currentTenantId: TEAM });
    await server.of("getTenantMembers")[0].answer(members(...crowd));
    const pickerSearch = meetingBoxes()[1];
    for (const user of crowd) {
      typeInto(pickerSearch, user.nickname);
      click(row(user));
    }
    expect(document.querySelector(".modal-hint-error")).toBeNull();
    expect(createButton()).toMatchObject({ disabled: false, textContent: "Start meeting (11)" });
  });

  it("searches nicknames only, caps the title at 60 characters, and hands on the new meeting's id", async () => {
    open({ initialMode: "meeting" });
    const titleBox = meetingBoxes()[0];
    expect(titleBox.maxLength).toBe(60);
    expect(createButton().textContent).toBe("Start meeting");
    await server.of("getFriends")[0].answer(friends(ANN, BERT));
    const pickerSearch = meetingBoxes()[1];
    typeInto(pickerSearch, "example.org");
    expect(listStatus()).toBe("No results");
    typeInto(pickerSearch, "");
    click(row(BERT));
    typeInto(titleBox, "  Weekly sync ");
    click(createButton());
    expect(createButton().textContent).toBe("Creating...");
    expect(server.of("createMeeting").map((call) => call.params)).toEqual([
      { title: "Weekly sync", tenant_id: "", user_ids: [BERT.id] },
    ]);
    await server.of("createMeeting")[0].answer({ meeting: { id: "meet-1" } });
    expect(events).toEqual(["meeting:meet-1"]);
  });

  it("logs a refusal and an answer without a meeting alike, and lets the user try again", async () => {
    open({ initialMode: "meeting" });
    click(createButton());
    await server.of("createMeeting")[0].answer({});
    click(createButton());
    await server.of("createMeeting")[1].refuse(new Error("RPC Error 403: not a friend"));
    expect(vi.mocked(console.error).mock.calls.map((call): unknown => call[0])).toEqual([
      "Failed to create meeting:",
      "Failed to create meeting:",
    ]);
    expect(createButton().disabled).toBe(false);
    expect(events).toEqual([]);
  });
});

describe("answers for a space the user has left", () => {
  it.each([
    ["the earlier answer arrives last", [1, 0]],
    ["the earlier answer arrives first", [0, 1]],
  ])("show only the current space's people when %s", async (_, order) => {
    const modal = open({ initialMode: "dm", currentTenantId: TEAM });
    modal.switchSpace(OTHER_TEAM);
    const asked = server.of("getTenantMembers");
    expect(asked.map((call) => call.params.tenant_id)).toEqual([TEAM, OTHER_TEAM]);
    const answers = [members(ANN), members(BERT)];
    await asked[order[0]].answer(answers[order[0]]);
    await asked[order[1]].answer(answers[order[1]]);
    expect(names()).toEqual(["Bert"]);
    expect(listStatus()).toBeNull();
  });

  it("keep loading shown until the current space answers", async () => {
    const modal = open({ initialMode: "dm", currentTenantId: TEAM });
    await server.calls[0].answer(members(ANN));
    modal.switchSpace(OTHER_TEAM);
    expect(listStatus()).toBe("Loading...");
    await server.calls[1].refuse(new Error("RPC Error 500: down"));
    // The space left behind never lends its people to this one.
    expect(names()).toEqual([]);
    expect(listStatus()).toBe("No teammates yet");
  });

  it("keep the list shown when reloading it fails in the same space", async () => {
    open();
    chooseMode("1:1 chat");
    await server.calls[0].answer(friends(ANN));
    click(one(".modal-back"));
    chooseMode("1:1 chat");
    await server.calls[1].refuse(new Error("RPC Error 500: down"));
    expect(console.error).toHaveBeenCalledWith("Failed to load contacts:", expect.any(Error));
    expect(names()).toEqual(["Ann"]);
  });
});
