// Deep-link intake follows the signed-in user: the shell's launch links are
// handed over at each sign-in, and later hand-overs only while signed in.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { normalizeUser, type User } from "../../server/records";
import { MemoryStorage } from "../../server/testing/memoryStorage";
import { FakeShell } from "../../shell/testing/fakeShell";
import { createAppContext, type AppContext } from "../appContext";
import { defaultServices } from "../services";
import { startInviteIntake } from "./index";
import { PENDING_INVITE_KEY } from "./redemption";

const NEW_URL = "deep-link://new-url";
const GET_CURRENT = "plugin:deep-link|get_current";
const alice = normalizeUser({ id: "11111111-1111-4111-8111-111111111111", nickname: "Alice" }) as User;
const bob = normalizeUser({ id: "22222222-2222-4222-8222-222222222222", nickname: "Bob" }) as User;

let shell: FakeShell;
let storage: MemoryStorage;
let app: AppContext;
let stop: () => void;

const pending = () => storage.getItem(PENDING_INVITE_KEY);
const signInAs = (user: User | null) => app.stores.session.update({ user });

beforeEach(() => {
  shell = new FakeShell().handle(GET_CURRENT, () => ["halvoren://i/LAUNCH"]);
  storage = new MemoryStorage();
  vi.stubGlobal("window", Object.assign(new EventTarget(), { __SHELL_INTERNALS__: shell }));
  vi.stubGlobal("localStorage", storage);
  // Never connected: the codes wait in local storage, where the test reads them.
  app = createAppContext(defaultServices());
  stop = () => {};
});

afterEach(() => {
  stop();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("deep-link intake", () => {
  it("takes the launch link at each sign-in and hand-overs only while someone is signed in", async () => {
    stop = startInviteIntake(app);
    await Promise.resolve();
    expect(shell.callsOf(GET_CURRENT)).toHaveLength(0);

    signInAs(alice);
    await vi.waitFor(() => expect(shell.listenerCount(NEW_URL)).toBe(1));
    expect(pending()).toBe("LAUNCH");
    shell.emit(NEW_URL, ["https://example.com/i/IGNORED", "halvoren://invite?code=SECOND"]);
    expect(pending()).toBe("SECOND");

    signInAs(null);
    expect(shell.listenerCount(NEW_URL)).toBe(0);
    shell.emit(NEW_URL, ["halvoren://i/WHILE-OUT"]);
    expect(pending()).toBe("SECOND");

    signInAs(bob);
    await vi.waitFor(() => expect(shell.listenerCount(NEW_URL)).toBe(1));
    expect(pending()).toBe("LAUNCH");
    // The same user's record changing is no new sign-in.
    signInAs({ ...bob, nickname: "Bobby" });
    signInAs(alice);
    await vi.waitFor(() => expect(shell.callsOf(GET_CURRENT)).toHaveLength(3));
    await vi.waitFor(() => expect(shell.listenerCount(NEW_URL)).toBe(1));
    expect(shell.callsOf(GET_CURRENT)).toHaveLength(3);

    stop();
    expect(shell.listenerCount(NEW_URL)).toBe(0);
  });

  it("ends a sign-in's intake that is still asking for the launch links", async () => {
    let answer: (links: string[] | null) => void = () => {};
    shell.handle(GET_CURRENT, () => new Promise((resolve) => (answer = resolve)));
    stop = startInviteIntake(app);
    signInAs(alice);
    await vi.waitFor(() => expect(shell.callsOf(GET_CURRENT)).toHaveLength(1));
    signInAs(null);
    answer(["halvoren://i/LATE"]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(pending()).toBeNull();
    expect(shell.listenerCount(NEW_URL)).toBe(0);
  });

  it("logs a failure and leaves intake off for that sign-in", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    shell.handle(GET_CURRENT, () => Promise.reject(new Error("no extension")));
    stop = startInviteIntake(app);
    signInAs(alice);
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith("deep-link init failed:", expect.anything()));
    expect(shell.listenerCount(NEW_URL)).toBe(0);
    expect(pending()).toBeNull();
  });
});
