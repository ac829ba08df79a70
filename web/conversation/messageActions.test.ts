import { afterEach, describe, expect, it, vi } from "vitest";

import type { Message } from "../server/records";
import { RpcError } from "../server/rpcCatalogue";
import { createStore } from "../widgets/createStore";
import {
  applyReaction,
  deleteMessages,
  deleteRequestFor,
  saveEdit,
  togglePinnedMessage,
  toggleStar,
  withLoadedStars,
  type ActionMethod,
  type ActionRpc,
} from "./messageActions";
import { BOB, ME, msg } from "./testing/messages";

type Answer = (params: Record<string, unknown>) => unknown;

/** A server answering each method from a table; a missing entry answers {}. */
function server(answers: Partial<Record<ActionMethod, Answer>> = {}) {
  const calls: string[] = [];
  const rpc = (async (method: ActionMethod, params: Record<string, unknown>) => {
    calls.push(`${method} ${String(params.message_id ?? params.user_id)}`);
    await Promise.resolve();
    const answer = answers[method];
    return answer === undefined ? {} : answer(params);
  }) as ActionRpc;
  return { rpc, calls };
}

const refusal = (code: number, message: string) => () => {
  throw new RpcError({ code, message });
};

afterEach(() => {
  vi.restoreAllMocks();
});

describe("deleteMessages", () => {
  const mine = msg(1, { sender_id: ME });
  const bobs = msg(2, { sender_id: BOB });
  const mine2 = msg(3, { sender_id: ME });

  function listOf(messages: Message[]) {
    const listed = new Map(messages.map((message) => [message.id, message]));
    return {
      listed: (id: string) => listed.get(id),
      remove: (id: string) => {
        listed.delete(id);
        return Promise.resolve();
      },
      left: () => [...listed.keys()],
    };
  }

  it.each<[string, "forAll" | "forMe", Partial<Record<ActionMethod, Answer>>, string[], string[]]>([
    [
      "for everyone: own ones deleted, others' hidden",
      "forAll",
      {},
      ["deleteMessage m0001", "hideMessage m0002", "deleteMessage m0003"],
      [],
    ],
    ["for me: every one hidden", "forMe", {}, ["hideMessage m0001", "hideMessage m0002", "hideMessage m0003"], []],
    [
      "a 404 counts as deleted already",
      "forAll",
      { deleteMessage: refusal(404, "message not found") },
      ["deleteMessage m0001", "hideMessage m0002", "deleteMessage m0003"],
      [],
    ],
    [
      "a 403 worded 'not found' is a refusal: the message stays",
      "forAll",
      { hideMessage: refusal(403, "sender not found in channel") },
      ["deleteMessage m0001", "hideMessage m0002", "deleteMessage m0003"],
      ["m0002"],
    ],
  ])("%s", async (_name, mode, answers, expectedCalls, left) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { rpc, calls } = server(answers);
    const list = listOf([mine, bobs, mine2]);
    const request = deleteRequestFor([mine.id, bobs.id, mine2.id], list.listed, ME);
    expect(request).toEqual({ msgIds: ["m0001", "m0002", "m0003"], hasMine: true, hasOther: true });
    await deleteMessages(mode, request!, { rpc, userId: ME, listed: list.listed, remove: list.remove });
    expect(calls).toEqual(expectedCalls);
    expect(list.left()).toEqual(left);
  });

  it("skips ids no longer listed", async () => {
    const { rpc, calls } = server();
    const list = listOf([bobs]);
    await deleteMessages(
      "forAll",
      { msgIds: [mine.id, bobs.id], hasMine: true, hasOther: true },
      { rpc, userId: ME, ...list },
    );
    expect(calls).toEqual(["hideMessage m0002"]);
  });
});

describe("toggleStar", () => {
  it.each([
    ["a refused star is taken back", new Set<string>(), "starMessage"],
    ["a refused unstar puts the star back", new Set(["m0001"]), "unstarMessage"],
  ])("%s, and a star given meanwhile stays", async (_name, initial, method) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const starred = createStore<ReadonlySet<string>>(new Set(initial));
    const { rpc, calls } = server({ [method]: refusal(500, "down") });
    const toggled = toggleStar("m0001", starred, rpc);
    // At once on screen, before the answer.
    expect(starred.get().has("m0001")).toBe(!initial.has("m0001"));
    starred.set((current) => new Set([...current, "m0009"]));
    await toggled;
    expect(calls).toEqual([`${method} m0001`]);
    expect([...starred.get()].sort()).toEqual([...initial, "m0009"].sort());
  });

  it("keeps a star the server took", async () => {
    const starred = createStore<ReadonlySet<string>>(new Set());
    await toggleStar("m0001", starred, server().rpc);
    expect([...starred.get()]).toEqual(["m0001"]);
  });

  it("adds the stars of loaded messages and never takes one out", () => {
    const before = new Set(["m0005"]);
    const after = withLoadedStars(before, [msg(1, { is_starred: true }), msg(5, { is_starred: false }), msg(6)]);
    expect([...after].sort()).toEqual(["m0001", "m0005"]);
    expect(withLoadedStars(before, [msg(6)])).toBe(before);
  });
});

describe("togglePinnedMessage", () => {
  it.each([
    ["a refused pin tells the user", false, 1],
    ["a refused unpin only logs", true, 0],
  ])("%s", async (_name, pinned, notices) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const pinRefused = vi.fn();
    const setPinned = vi.fn();
    const { rpc } = server({ pinMessage: refusal(409, "limit"), unpinMessage: refusal(500, "down") });
    await togglePinnedMessage("m0001", { rpc, isPinned: () => pinned, setPinned, pinRefused });
    expect(pinRefused).toHaveBeenCalledTimes(notices);
    expect(setPinned).not.toHaveBeenCalled();
  });

  it("takes the answer's list; an answer without one changes nothing", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const setPinned = vi.fn();
    const deps = { isPinned: () => false, setPinned, pinRefused: () => {} };
    await togglePinnedMessage("m0001", { ...deps, rpc: server({ pinMessage: () => ({ pinned: [msg(1)] }) }).rpc });
    await togglePinnedMessage("m0001", { ...deps, rpc: server({ pinMessage: () => ({ pinned: [] }) }).rpc });
    await togglePinnedMessage("m0001", { ...deps, rpc: server({ pinMessage: () => ({}) }).rpc });
    expect(setPinned.mock.calls.map(([list]) => (list as Message[]).map((m) => m.id))).toEqual([["m0001"], []]);
  });
});

describe("applyReaction", () => {
  it("replaces the reactions with the answer's; an answer without them leaves none", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const setReactions = vi.fn();
    const reactions = [{ emoji: "👍", count: 1, user_ids: [ME] }];
    await applyReaction("m0001", "👍", server({ toggleReaction: () => ({ reactions }) }).rpc, setReactions);
    await applyReaction("m0001", "👍", server({ toggleReaction: () => ({}) }).rpc, setReactions);
    expect(setReactions.mock.calls).toEqual([
      ["m0001", reactions],
      ["m0001", []],
    ]);
  });
});

describe("saveEdit", () => {
  const listed = (id: string) => (id === "m0001" ? msg(1, { content: "hello" }) : undefined);
  it.each([
    ["a blank text saves nothing", "m0001", "   ", "blank", []],
    ["the same text after trimming", "m0001", " hello \n", "unchanged", []],
    ["a message no longer listed", "m0009", "new", "unchanged", []],
    ["a changed text, trimmed", "m0001", " hello there ", "saved", ["updateMessage m0001 hello there"]],
  ])("%s", async (_name, id, text, outcome, expected) => {
    const calls: string[] = [];
    const rpc = (async (method: string, params: Record<string, unknown>) => {
      calls.push(`${method} ${String(params.message_id)} ${String(params.content)}`);
      return Promise.resolve({});
    }) as ActionRpc;
    expect(await saveEdit(id, text, listed, rpc)).toBe(outcome);
    expect(calls).toEqual(expected);
  });
});
