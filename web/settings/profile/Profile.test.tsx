// @vitest-environment happy-dom
/** The own profile pane: one field per save, the username's rules on save, and the password dialog. */
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../../app";
import { initTranslator } from "../../appearance/i18n";
import { normalizeUser, type User } from "../../server/records";
import { RpcError } from "../../server/rpcError";
import { fakeServices, scriptedRealtime } from "../../widgets/testing/fakeServices";
import { cleanup, click, mouseDown, one, pressKey, render, typeInto } from "../../widgets/testing/render";
import { ChangePasswordModal } from "./ChangePasswordModal";
import { Profile } from "./Profile";
import { USERNAME_CHECK_DELAY_MS } from "./usernameRule";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const ME = normalizeUser({
  id: "u-me",
  email: "me@example.test",
  nickname: "Mia",
  username: "mia",
  status_message: "",
  has_password: true,
}) as User;

type Answer = (params: Record<string, unknown>) => Promise<unknown>;

function mount(
  ui: (props: { onUserUpdate: (user: User) => void }) => React.ReactNode,
  answers: Record<string, Answer>,
) {
  const calls: [string, Record<string, unknown>][] = [];
  const updates: User[] = [];
  const realtime = scriptedRealtime((method, params) => {
    calls.push([method, params as Record<string, unknown>]);
    const answer = answers[method];
    return answer === undefined
      ? Promise.reject(new Error(`unexpected ${method}`))
      : answer(params as Record<string, unknown>);
  });
  const app = createAppContext(fakeServices({}, { realtime }));
  const { container } = render(
    <AppContextProvider value={app}>{ui({ onUserUpdate: (user) => updates.push(user) })}</AppContextProvider>,
  );
  return { container, calls, updates };
}

function mountProfile(answers: Record<string, Answer>, user: User = ME) {
  return mount(
    ({ onUserUpdate }) => <Profile user={user} isNarrow={false} onClose={() => {}} onUserUpdate={onUserUpdate} />,
    answers,
  );
}

async function settle() {
  await act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
}

const editRow = (container: HTMLElement, field: string) => one(`[data-field="${field}"]`, container);
const input = (container: HTMLElement) => one<HTMLInputElement>(".profile-edit-input", container);
const RULE_TEXT = '3–20 characters: lowercase letters, numbers, "." and "_"';
const hint = (container: HTMLElement) => container.querySelector(".profile-edit-hint")?.textContent ?? null;

describe("editing a field", () => {
  it("sends the one field trimmed and hands up the answer's user", async () => {
    const { container, calls, updates } = mountProfile({
      updateMe: (params) => Promise.resolve({ user: { ...ME, ...params } }),
    });
    click(editRow(container, "nickname"));
    expect(input(container).value).toBe("Mia");
    typeInto(input(container), "  Mia Lee ");
    pressKey("Enter", input(container));
    await settle();
    expect(calls).toEqual([["updateMe", { nickname: "Mia Lee" }]]);
    expect(updates.map((user) => user.nickname)).toEqual(["Mia Lee"]);
    expect(container.querySelector(".profile-edit-input")).toBeNull();
  });

  it.each([
    ["a taken username", "Username already taken", "This ID is already taken"],
    ["any other refusal", "RPC timeout", "Couldn't save. Please try again."],
  ])("keeps the editing open on %s", async (_name, message, shown) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { container, updates } = mountProfile({ updateMe: () => Promise.reject(new Error(message)) });
    click(editRow(container, "status_message"));
    typeInto(input(container), "busy");
    click(one(".profile-edit-btn.save", container));
    await settle();
    expect(hint(container)).toBe(shown);
    expect(input(container).value).toBe("busy");
    expect(updates).toEqual([]);
  });

  it("ends without saving on Escape or a press outside, but not while saving", async () => {
    let answer: (value: unknown) => void = () => {};
    const { container, calls } = mountProfile({ updateMe: () => new Promise((resolve) => (answer = resolve)) });
    click(editRow(container, "nickname"));
    pressKey("Escape", input(container));
    expect(container.querySelector(".profile-edit-input")).toBeNull();
    click(editRow(container, "nickname"));
    mouseDown(one(".profile-detail-name", container));
    expect(container.querySelector(".profile-edit-input")).toBeNull();

    click(editRow(container, "nickname"));
    typeInto(input(container), "Saving");
    pressKey("Enter", input(container));
    expect(one(".profile-edit-btn.save", container).textContent).toBe("...");
    pressKey("Escape", input(container));
    mouseDown(one(".profile-detail-name", container));
    expect(input(container).value).toBe("Saving");
    answer({ user: { ...ME, nickname: "Saving" } });
    await settle();
    expect(calls).toHaveLength(1);
  });

  it("shows the e-mail without an edit mark and never edits it", () => {
    const { container } = mountProfile({});
    const email = editRow(container, "email");
    expect(email.textContent).toContain("me@example.test");
    expect(email.querySelector(".profile-edit-icon")).toBeNull();
    click(email);
    expect(container.querySelector(".profile-edit-input")).toBeNull();
  });
});

describe("saving the username", () => {
  it("normalises the typing and sends it while the check says available", async () => {
    vi.useFakeTimers();
    const { container, calls } = mountProfile({
      checkUsername: () => Promise.resolve({ available: true }),
      updateMe: (params) => Promise.resolve({ ...ME, ...params }),
    });
    click(editRow(container, "username"));
    typeInto(input(container), "Mia.Lee!");
    expect(input(container).value).toBe("mia.lee");
    await act(() => vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS));
    expect(hint(container)).toBe("This ID is available");
    click(one(".profile-edit-btn.save", container));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(calls).toEqual([
      ["checkUsername", { username: "mia.lee" }],
      ["updateMe", { username: "mia.lee" }],
    ]);
  });

  it.each([
    ["taken", "mia_taken", "This ID is already taken"],
    ["too short", "mi", "Use at least 3 characters"],
  ])("sends nothing when it is %s", async (_name, typed, shown) => {
    vi.useFakeTimers();
    const { container, calls } = mountProfile({
      checkUsername: () => Promise.resolve({ available: false }),
      updateMe: () => Promise.resolve(ME),
    });
    click(editRow(container, "username"));
    typeInto(input(container), typed);
    await act(() => vi.advanceTimersByTimeAsync(USERNAME_CHECK_DELAY_MS));
    click(one(".profile-edit-btn.save", container));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(calls.filter(([method]) => method === "updateMe")).toEqual([]);
    expect(hint(container)).toBe(shown);
    typeInto(input(container), "");
    expect(hint(container)).toBe(RULE_TEXT);
  });

  it("ends an emptied username without sending", async () => {
    const { container, calls } = mountProfile({});
    click(editRow(container, "username"));
    typeInto(input(container), "");
    expect(hint(container)).toBe(RULE_TEXT);
    click(one(".profile-edit-btn.save", container));
    await settle();
    expect(calls).toEqual([]);
    expect(container.querySelector(".profile-edit-input")).toBeNull();
  });
});

describe("the header", () => {
  it.each([true, false])("has a back button only in the narrow layout (narrow %s)", (narrow) => {
    const closed: string[] = [];
    const { container } = mount(
      () => <Profile user={ME} isNarrow={narrow} onClose={() => closed.push("closed")} onUserUpdate={() => {}} />,
      {},
    );
    const back = container.querySelector(".profile-detail-header .back-button");
    expect(back !== null).toBe(narrow);
    if (back !== null) click(back);
    expect(closed).toEqual(narrow ? ["closed"] : []);
  });
});

describe("the password row", () => {
  it.each([
    [true, "Change password"],
    [false, "Set password"],
  ])("with has_password %s reads %j and opens the dialog", (hasPassword, label) => {
    const { container } = mountProfile({}, { ...ME, has_password: hasPassword });
    const row = one(".profile-password-row", container);
    expect(row.textContent).toBe(label);
    click(row);
    expect(one(".change-password-modal h3").textContent).toBe(label);
  });
});

function mountDialog(hasPassword: boolean, answers: Record<string, Answer>) {
  const closed: string[] = [];
  const mounted = mount(
    () => <ChangePasswordModal hasPassword={hasPassword} onClose={() => closed.push("closed")} />,
    answers,
  );
  return { ...mounted, closed };
}

function fill(fields: Record<string, string>) {
  for (const [name, value] of Object.entries(fields))
    typeInto(one<HTMLInputElement>(`.change-password-${name}`), value);
}

const submitButton = () => one<HTMLButtonElement>(".change-password-submit");
const refused = (reason: string) => Promise.reject(new RpcError({ code: 400, message: "refused", reason }));

describe("ChangePasswordModal", () => {
  it("sets a password without asking for or sending a current one", async () => {
    const { calls } = mountDialog(false, { changePassword: () => Promise.resolve({}) });
    expect(document.querySelector(".change-password-current")).toBeNull();
    expect(document.activeElement).toBe(one(".change-password-new"));
    fill({ new: "long-enough", confirm: "long-enough" });
    pressKey("Enter", one(".change-password-confirm"));
    await settle();
    expect(calls).toEqual([["changePassword", { new_password: "long-enough" }]]);
    expect(one(".change-password-done").textContent).toBe("Your password has been set.");
  });

  it("keeps the button disabled until the form is complete", () => {
    mountDialog(true, {});
    fill({ new: "1234567", confirm: "1234567" });
    expect(submitButton().disabled).toBe(true);
    fill({ new: "12345678", confirm: "12345678" });
    expect(submitButton().disabled).toBe(true);
    fill({ current: "old" });
    expect(submitButton().disabled).toBe(false);
  });

  it.each([
    ["password_incorrect", "The current password is incorrect."],
    ["weak_password", "New password (8+ characters)"],
    ["password_too_common", "This password is too common. Please choose another one."],
    ["password_same_as_account", "Your password can't be the same as your ID or email."],
    ["something_new", "Couldn't change the password. Please try again."],
  ])("shows %s as %j and keeps the typed values", async (reason, shown) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { calls } = mountDialog(true, { changePassword: () => refused(reason) });
    fill({ current: "old-secret", new: "new-secret", confirm: "new-secret" });
    click(submitButton());
    await settle();
    expect(calls).toEqual([["changePassword", { new_password: "new-secret", current_password: "old-secret" }]]);
    expect(one(".change-password-error").textContent).toBe(shown);
    expect(one<HTMLInputElement>(".change-password-current").value).toBe("old-secret");
    expect(JSON.stringify(warn.mock.calls)).not.toContain("secret");
  });

  it.each([
    ["sent", () => Promise.resolve({}), "We've sent a password reset link to your email."],
    ["rate limited", () => refused("rate_limited"), "Too many requests. Please try again later."],
    ["failed", () => Promise.reject(new Error("RPC timeout")), "Couldn't send the reset email. Please try again."],
  ])("tells a reset request %s", async (_name, answer, shown) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { calls } = mountDialog(true, { requestPasswordReset: answer });
    click(one(".change-password-forgot"));
    expect(one<HTMLButtonElement>(".change-password-forgot").disabled).toBe(true);
    await settle();
    expect(calls).toEqual([["requestPasswordReset", {}]]);
    expect(one(".change-password-notice").textContent).toBe(shown);
    expect(one<HTMLButtonElement>(".change-password-forgot").disabled).toBe(false);
  });

  it("closes on Escape, the backdrop and the confirm button after success", async () => {
    const first = mountDialog(true, {});
    pressKey("Escape");
    mouseDown(one(".modal-overlay"));
    expect(first.closed).toEqual(["closed", "closed"]);
    cleanup();
    const second = mountDialog(false, { changePassword: () => Promise.resolve({}) });
    fill({ new: "long-enough", confirm: "long-enough" });
    click(submitButton());
    await settle();
    click(one(".change-password-modal .prompt-modal-actions button"));
    expect(second.closed).toEqual(["closed"]);
  });
});
