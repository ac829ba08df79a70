// Test-only helpers of the open-chat dialog tests: a scripted room
// controller, rendering under the app's provider, and finding and typing
// into controls by their text. Shipped code never imports this file.
import { act, type ReactNode } from "react";
import { vi, type Mock } from "vitest";

import { AppContextProvider, createAppContext } from "../../../app";
import type { OpenChatMember, OpenChatRoom } from "../../../server/featureRecords";
import { RpcError } from "../../../server/rpcError";
import { fakeServices } from "../../../widgets/testing/fakeServices";
import { render, type Rendered } from "../../../widgets/testing/render";
import type { OpenChatRoomController } from "../../types";

export function member(id: string, nickname: string, role = "member"): OpenChatMember {
  return { member_id: id, nickname, avatar_url: null, role, notification: "all" };
}

export const ME = member("m-me", "Mina");

export function room(overrides: Partial<OpenChatRoom> = {}): OpenChatRoom {
  return {
    id: "room-1",
    name: "Harbour Lounge",
    description: "Boats and tea",
    language: "en",
    avatar_url: null,
    member_count: 3,
    max_members: 100,
    owner: { nickname: "Olli" },
    official: false,
    closed: false,
    is_member: true,
    me: ME,
    unread_count: 0,
    ...overrides,
  };
}

/** The controller with every operation a spy, so tests can ask what was called. */
export type FakeController = {
  [K in keyof OpenChatRoomController]: OpenChatRoomController[K] extends (...args: infer A) => infer R
    ? Mock<(...args: A) => R>
    : OpenChatRoomController[K];
};

type Overrides = { [K in keyof OpenChatRoomController]?: OpenChatRoomController[K] };

/** A controller whose operations are spies with harmless answers; `overrides` script the ones a test needs. */
export function fakeController(overrides: Overrides = {}): FakeController {
  const spied = Object.fromEntries(
    Object.entries(overrides).map(([key, value]) => [key, typeof value === "function" ? vi.fn(value) : value]),
  );
  const done = () => Promise.resolve();
  return {
    roomId: "room-1",
    isDM: false,
    room: room(),
    dm: null,
    me: ME,
    items: [],
    blocked: new Set<string>(),
    reachedStart: true,
    loading: false,
    gone: false,
    removedNotice: null,
    errorText: null,
    pinned: [],
    needsHandOver: false,
    peerTyping: false,
    mineTick: 0,
    closed: false,
    loadOlder: vi.fn(done),
    markRead: vi.fn(),
    draftChanged: vi.fn(),
    stopTyping: vi.fn(),
    send: vi.fn(() => Promise.resolve(true)),
    sendSticker: vi.fn(() => Promise.resolve(true)),
    sendPhotos: vi.fn(() => Promise.resolve(true)),
    sendPoll: vi.fn(() => Promise.resolve(true)),
    remove: vi.fn(done),
    edit: vi.fn(() => Promise.resolve(true)),
    hide: vi.fn(done),
    unhide: vi.fn(done),
    react: vi.fn(done),
    vote: vi.fn(done),
    closePoll: vi.fn(done),
    isPinned: vi.fn(() => false),
    togglePin: vi.fn(done),
    leave: vi.fn(() => Promise.resolve(true)),
    updateRoom: vi.fn(() => Promise.resolve(null)),
    changeProfile: vi.fn(() => Promise.resolve(null)),
    handOver: vi.fn(() => Promise.resolve(true)),
    closeRoom: vi.fn(done),
    setNotification: vi.fn(done),
    members: vi.fn(() => Promise.resolve([ME])),
    uploadPhoto: vi.fn(() => Promise.resolve("open_chat/avatars/new.jpg")),
    block: vi.fn(done),
    request: vi.fn(() => Promise.resolve({})),
    relation: vi.fn(() => Promise.resolve({ state: "none" as const, dm_id: "", request_id: "" })),
    acceptRequest: vi.fn(() => Promise.resolve({})),
    reportBlockedNotice: vi.fn(() => Promise.resolve(null)),
    report: vi.fn(() => Promise.resolve("Thanks.")),
    kick: vi.fn(done),
    clearError: vi.fn(),
    clearNeedsHandOver: vi.fn(),
    ...spied,
  };
}

export function refused(reason: string): RpcError {
  return new RpcError({ code: 409, message: reason, reason });
}

export function renderInApp(ui: ReactNode): Rendered {
  const app = createAppContext(fakeServices());
  const wrap = (node: ReactNode) => <AppContextProvider value={app}>{node}</AppContextProvider>;
  const rendered = render(wrap(ui));
  return { ...rendered, rerender: (next) => rendered.rerender(wrap(next)) };
}

/** Lets pending answers and the renders they cause happen. */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  });
}

/** The button whose text is exactly `text` (one only). */
export function button(text: string, scope: ParentNode = document): HTMLButtonElement {
  const found = [...scope.querySelectorAll<HTMLButtonElement>("button")].filter(
    (candidate) => candidate.textContent?.trim() === text,
  );
  if (found.length !== 1) throw new Error(`expected one button "${text}", found ${found.length}`);
  return found[0];
}

export function buttonTexts(scope: ParentNode = document): string[] {
  return [...scope.querySelectorAll("button")].map((candidate) => candidate.textContent?.trim() ?? "");
}

/** The text field under the label `label`. */
export function field(label: string): HTMLInputElement | HTMLTextAreaElement {
  const found = [...document.querySelectorAll("label")].find((candidate) => candidate.textContent === label);
  const target = found === undefined ? null : document.getElementById(found.htmlFor);
  if (!(target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement))
    throw new Error(`no field labelled "${label}"`);
  return target;
}

/** Types the way React notices it, in an input or a text area. */
export function type(target: HTMLInputElement | HTMLTextAreaElement, text: string): void {
  act(() => {
    const prototype = target instanceof HTMLInputElement ? HTMLInputElement.prototype : HTMLTextAreaElement.prototype;
    Reflect.set(prototype, "value", text, target);
    target.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export async function press(target: HTMLElement): Promise<void> {
  act(() => {
    target.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
  });
  await settle();
}
