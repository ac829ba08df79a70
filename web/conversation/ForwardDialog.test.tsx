// @vitest-environment happy-dom
// The forward dialog over a scripted server: which conversations it offers,
// the filter, and a refused send, which is said in the native message
// dialog and leaves the dialog open for another try.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { fakeServices, scriptedRealtime } from "../widgets/testing/fakeServices";
import { initTranslator } from "../appearance/i18n";
import type { Message, User } from "../server/records";
import { StorageClient } from "../server/storage";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { channel } from "../widgets/testing/channels";
import { cleanup, render } from "../widgets/testing/render";
import { ForwardDialog } from "./ForwardDialog";
import { msg } from "./testing/messages";

const ME: User = { id: "me", nickname: "Myself" } as User;
const CHANNELS = [
  channel("group", { id: "c-here", name: "Here" }),
  channel("direct", { id: "c-bob", name: "" }, [{ id: "u-bob", userNickname: "Bob" }]),
  channel("group", { id: "c-bot", name: "Helper bot", settings: { bot: true } }),
  channel("public", { id: "c-team", name: "Team room" }),
  channel("self", { id: "c-self", name: "" }),
];

interface Scripted {
  sends: unknown[];
  refuse: string | null;
  /** When given, the send's answer waits for it. */
  hold?: Promise<void>;
}

type Services = Parameters<typeof createAppContext>[0];

function servicesWith(script: Scripted): Services {
  const rpc = (method: string, params: unknown) => {
    if (method === "getChannels") return Promise.resolve({ channels: JSON.parse(JSON.stringify(CHANNELS)) as unknown });
    if (method === "sendMessage") {
      script.sends.push(params);
      if (script.hold !== undefined) {
        return script.hold.then(() => ({ ...msg(9, { id: "m-new", channel_id: "c-self", sender_id: ME.id }) }));
      }
      if (script.refuse !== null) return Promise.reject(new Error(script.refuse));
      return Promise.resolve({ ...msg(9, { id: "m-new", channel_id: "c-self", sender_id: ME.id }) });
    }
    return Promise.reject(new Error(`unexpected ${method}`));
  };
  return fakeServices({}, { realtime: scriptedRealtime(rpc), storage: StorageClient.client() });
}

const flush = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

let shell: FakeShell;
let uninstall: () => void;

beforeAll(async () => {
  StorageClient.client().initialize("http://127.0.0.1:8081");
  await initTranslator("en");
});
beforeEach(() => {
  shell = new FakeShell().handle("plugin:dialog|message", () => null);
  uninstall = installFakeShell(shell);
});
afterEach(() => {
  cleanup();
  uninstall();
  vi.restoreAllMocks();
});

async function open(message: Message, script: Scripted, onClose = vi.fn()) {
  const app = createAppContext(servicesWith(script), { user: ME });
  const { container } = render(
    <AppContextProvider value={app}>
      <ForwardDialog message={message} currentChannelId="c-here" currentUserId={ME.id} onClose={onClose} />
    </AppContextProvider>,
  );
  await flush();
  const items = () =>
    [...container.querySelectorAll<HTMLButtonElement>(".forward-channel-item")].map((item) => ({
      id: item.dataset.channelId,
      name: item.querySelector(".forward-channel-name")?.textContent,
      kind: item.querySelector(".forward-channel-type")?.textContent,
    }));
  return { container, items, onClose };
}

describe("the forward dialog", () => {
  it("offers the self channel first, then the others in order, never the open one or a bot", async () => {
    const { items } = await open(msg(1), { sends: [], refuse: null });
    expect(items()).toEqual([
      { id: "c-self", name: "Me", kind: "Saved Messages" },
      { id: "c-bob", name: "Bob", kind: "1:1 Chat" },
      { id: "c-team", name: "Team room", kind: "Team chat" },
    ]);
  });

  it("filters by the display name, ignoring case, and says when nothing is left", async () => {
    const { container, items } = await open(msg(1), { sends: [], refuse: null });
    const input = container.querySelector<HTMLInputElement>(".modal-input");
    const typeFilter = (text: string) =>
      act(() => {
        Reflect.set(HTMLInputElement.prototype, "value", text, input);
        input?.dispatchEvent(new Event("input", { bubbles: true }));
      });
    typeFilter("bO");
    expect(items().map((item) => item.id)).toEqual(["c-bob"]);
    typeFilter("nobody");
    expect(items()).toEqual([]);
    expect(container.querySelector(".forward-empty")?.textContent).toBe("No chats");
  });

  it("sends the forward and closes", async () => {
    const script: Scripted = { sends: [], refuse: null };
    const { container, onClose } = await open(msg(1, { content: "pass it on" }), script);
    act(() => container.querySelector<HTMLButtonElement>("[data-channel-id='c-self']")?.click());
    await flush();
    expect(script.sends).toEqual([
      { channel_id: "c-self", type: "text", content: "pass it on", metadata: { forwarded: true } },
    ]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("while the send is on its way, marks the chosen chat as sending and holds every other choice", async () => {
    let answer = () => {};
    const script: Scripted = { sends: [], refuse: null, hold: new Promise<void>((resolve) => (answer = resolve)) };
    const { container, items, onClose } = await open(msg(1, { content: "pass it on" }), script);
    act(() => container.querySelector<HTMLButtonElement>("[data-channel-id='c-team']")?.click());
    await flush();
    const state = () =>
      [...container.querySelectorAll<HTMLButtonElement>(".forward-channel-item")].map((item) => [
        item.dataset.channelId,
        item.disabled,
        item.classList.contains("sending"),
      ]);
    expect(state()).toEqual([
      ["c-self", true, false],
      ["c-bob", true, false],
      ["c-team", true, true],
    ]);
    expect(items().find((item) => item.id === "c-team")?.kind).toBe("Sending...");
    expect(container.querySelector(".forward-channel-list")?.getAttribute("aria-busy")).toBe("true");
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => {
      answer();
      await script.hold;
    });
    await flush();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("sends nothing for a message with nothing to send on", async () => {
    const script: Scripted = { sends: [], refuse: null };
    const { container, onClose } = await open(msg(1, { content: " \n " }), script);
    act(() => container.querySelector<HTMLButtonElement>("[data-channel-id='c-self']")?.click());
    await flush();
    expect(script.sends).toEqual([]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("says a refused send in the message dialog and stays open, its channels enabled again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const script: Scripted = { sends: [], refuse: "RPC Error 403: not a member" };
    const { container, onClose } = await open(msg(1), script);
    act(() => container.querySelector<HTMLButtonElement>("[data-channel-id='c-bob']")?.click());
    await flush();
    expect(shell.callsOf("plugin:dialog|message").map((call) => call.args.message)).toEqual([
      "Forward failed: RPC Error 403: not a member",
    ]);
    expect(onClose).not.toHaveBeenCalled();
    expect(container.querySelector<HTMLButtonElement>("[data-channel-id='c-bob']")?.disabled).toBe(false);
  });
});
