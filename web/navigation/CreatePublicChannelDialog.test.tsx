// @vitest-environment happy-dom
/**
 * Creating a room: when the button may be pressed, what the server is sent,
 * what happens once it agreed or refused, and the ways the dialog closes.
 */
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { AppContextProvider } from "../app";
import { cleanup, click, mouseDown, one, pressKey, render, typeInto, type Rendered } from "../widgets/testing/render";
import { CreatePublicChannelDialog, publicChannelParams } from "./CreatePublicChannelDialog";
import { deferredServer, type DeferredServer } from "./testing/deferredApp";

let server: DeferredServer;
let events: string[];
let screen: Rendered;

function open(space = "space-a"): void {
  const ui = (
    <AppContextProvider value={server.app}>
      <CreatePublicChannelDialog
        currentTenantId={space}
        onClose={() => events.push("close")}
        onRefreshChannels={() => {
          events.push("refresh");
          return Promise.resolve();
        }}
        onSelectChannel={(id) => events.push(`select:${id}`)}
        onTabChange={(tab) => events.push(`tab:${tab}`)}
      />
    </AppContextProvider>
  );
  if (screen === undefined) screen = render(ui);
  else screen.rerender(ui);
}

const inputs = () => [...document.querySelectorAll<HTMLInputElement>(".modal-input")];
const createButton = () => one<HTMLButtonElement>(".modal-btn.primary");

beforeAll(async () => {
  await initTranslator("en");
});

beforeEach(() => {
  server = deferredServer();
  events = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
  screen = undefined as unknown as Rendered;
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("publicChannelParams", () => {
  it.each([
    ["a blank description is left out", "  Lunch  ", "   ", { type: "public", name: "Lunch" }],
    [
      "a description is sent trimmed",
      "Lunch",
      " Where we eat ",
      { type: "public", name: "Lunch", description: "Where we eat" },
    ],
  ])("%s", (_, name, description, params) => {
    expect(publicChannelParams(name, description)).toEqual(params);
  });
});

describe("the dialog", () => {
  it("shows its title and empty fields with the name focused, and lets Create be pressed only for a name", () => {
    open();
    expect(one(".modal-header h3").textContent).toBe("Create room");
    expect(inputs().map((input) => [input.placeholder, input.value])).toEqual([
      ["Room name", ""],
      ["Description (optional)", ""],
    ]);
    expect(document.activeElement).toBe(inputs()[0]);
    expect(createButton().disabled).toBe(true);
    typeInto(inputs()[0], "   ");
    expect(createButton().disabled).toBe(true);
    click(createButton());
    expect(server.calls).toEqual([]);
    typeInto(inputs()[0], "Lunch");
    expect(createButton().disabled).toBe(false);
  });

  it("creates the room, then opens it in the chats tab once the list is reloaded, and closes", async () => {
    open();
    typeInto(inputs()[0], " Lunch ");
    typeInto(inputs()[1], "  ");
    click(createButton());
    expect(server.callsOf("createChannel").map((call) => call.params)).toEqual([{ type: "public", name: "Lunch" }]);
    expect(createButton().textContent).toBe("Creating...");
    expect(createButton().disabled).toBe(true);
    await server.lastCall("createChannel").answer({ id: "c-new", type: "public", name: "Lunch" });
    expect(events).toEqual(["refresh", "select:c-new", "tab:chats", "close"]);
  });

  it("stays open with its fields when the server refuses, logs it and may be tried again", async () => {
    open();
    typeInto(inputs()[0], "Lunch");
    typeInto(inputs()[1], "Where we eat");
    click(createButton());
    const error = new Error("RPC Error 400: personal workspace");
    await server.lastCall("createChannel").refuse(error);
    expect(events).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("Failed to create public channel:", error);
    expect(inputs().map((input) => input.value)).toEqual(["Lunch", "Where we eat"]);
    expect(createButton().textContent).toBe("Create");
    expect(createButton().disabled).toBe(false);
  });

  it("opens nothing when the space changed before the answer came", async () => {
    open("space-a");
    typeInto(inputs()[0], "Lunch");
    click(createButton());
    open("space-b");
    await server.lastCall("createChannel").answer({ id: "c-new" });
    expect(events).toEqual(["refresh"]);
  });

  it.each<[string, () => void]>([
    ["Escape", () => pressKey("Escape")],
    ["the close button", () => click(one(".modal-close"))],
    ["Cancel", () => click(one(".modal-btn.cancel"))],
    ["a press on the backdrop", () => mouseDown(one(".modal-overlay"))],
  ])("closes on %s", (_, close) => {
    open();
    close();
    expect(events).toEqual(["close"]);
  });

  it("stays open on a press inside its box", () => {
    open();
    mouseDown(one(".modal-content"));
    mouseDown(inputs()[0]);
    expect(events).toEqual([]);
  });
});
