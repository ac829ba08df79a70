// @vitest-environment happy-dom
/**
 * The poll as the conversation shows it: choosing and voting, results and
 * the change of a vote, the sender's edit and close (asked through the
 * native dialog), the live deadline and the switch to results when it
 * passes; the editor's gating, rows and deadline; and the create and edit
 * calls made with the editor's result.
 */
import type { ReactNode } from "react";
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi, type Mock } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { initTranslator } from "../appearance/i18n";
import type { PollFields } from "../server/messageMetadata";
import type { Channel, Message, User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { FakeShell } from "../shell/testing/fakeShell";
import { cleanup, click, one, pressKey, render, typeInto, whenShown } from "../widgets/testing/render";
import type { ContentActionsDeps } from "./contentActions";
import { createPoll, editPoll, type PollEditorResult } from "./pollActions";
import { PollBubble } from "./PollBubble";
import { PollEditor, type PollEditorProps } from "./PollEditor";
import { PollEditorHost } from "./PollEditorHost";

const ME = "u-me";
const BOB = "u-bob";
const MIN = 60_000;

type RpcMock = Mock<(method: string, params: unknown) => Promise<unknown>>;
let rpc: RpcMock;
let shell: FakeShell;

beforeAll(async () => {
  await initTranslator("en");
});
beforeEach(() => {
  rpc = vi.fn(() => Promise.resolve({}));
  shell = new FakeShell();
  Object.assign(window, { __SHELL_INTERNALS__: shell });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  Reflect.deleteProperty(window, "__SHELL_INTERNALS__");
});

function poll(fields: Partial<PollFields> = {}, extra: Partial<Message> = {}): Message {
  return {
    id: "m-poll",
    channel_id: "c1",
    sender_id: BOB,
    sender: null,
    type: "poll",
    content: "Lunch?",
    attachments: [],
    metadata: {
      question: "Lunch?",
      options: ["Noodles", "Rice", "Soup"],
      multiple: false,
      votes: {},
      closed: false,
      ...fields,
    },
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: "2030-05-17T10:00:00.000Z",
    ...extra,
  };
}

function withApp(ui: ReactNode) {
  const services = { realtime: { rpc } } as unknown as Parameters<typeof createAppContext>[0];
  return <AppContextProvider value={createAppContext(services)}>{ui}</AppContextProvider>;
}

function showBubble(message: Message, onEdit?: () => void) {
  return render(withApp(<PollBubble msg={message} currentUserId={ME} onEdit={onEdit} />));
}

const texts = (selector: string) => [...document.querySelectorAll(selector)].map((element) => element.textContent);
const option = (index: number) => document.querySelectorAll<HTMLElement>(".poll-option")[index];
const selected = () => [...document.querySelectorAll(".poll-option")].map((row) => row.classList.contains("selected"));

/** Lets the promise callbacks of a click run. */
async function settle(): Promise<void> {
  await act(async () => {
    await Promise.resolve();
  });
}

describe("PollBubble", () => {
  it("shows nothing for a poll message without metadata", () => {
    const { container } = showBubble(poll({}, { metadata: null }));
    expect(container.innerHTML).toBe("");
  });

  it.each([
    ["single", false, [false, true, false], "●"],
    ["multiple", true, [true, true, false], "✓"],
  ])("%s choice: a second click replaces or adds", (_, multiple, after, mark) => {
    showBubble(poll({ multiple }));
    click(option(0));
    click(option(1));
    expect(selected()).toEqual(after);
    expect(option(1).querySelector(".poll-check")?.textContent).toBe(mark);
    expect(texts(".poll-submit-btn")).toEqual(["Vote"]);
  });

  it("sends the picked indices in picking order and empties the choice once the vote is taken", async () => {
    showBubble(poll({ multiple: true }));
    expect(texts(".poll-voter-count")).toEqual(["0 participants"]);
    click(option(2));
    click(option(0));
    click(one(".poll-submit-btn"));
    await settle();
    expect(rpc).toHaveBeenCalledWith("votePoll", { message_id: "m-poll", option_indices: [2, 0] });
    expect(selected()).toEqual([false, false, false]);
  });

  it("keeps the choice and logs when the vote is refused", async () => {
    rpc.mockRejectedValueOnce(new Error("closed"));
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    showBubble(poll());
    click(option(1));
    click(one(".poll-submit-btn"));
    await settle();
    expect(logged).toHaveBeenCalledWith("투표 실패:", expect.any(Error));
    expect(selected()).toEqual([false, true, false]);
  });

  it("shows results once voted; Change vote preselects my choice, Cancel returns, Save sends the new list", async () => {
    const votes = { [ME]: [0, 1], a: [1, 0], b: [1] };
    const view = showBubble(poll({ multiple: true, votes }));
    expect(texts(".poll-option-count")).toEqual(["2 (67%)", "3 (100%)", "0 (0%)"]);
    expect(one<HTMLElement>(".poll-option:nth-child(2) .poll-result-bar-fill").style.width).toBe("100%");
    expect([...document.querySelectorAll(".poll-option")].map((row) => row.classList.contains("my-choice"))).toEqual([
      true,
      true,
      false,
    ]);
    expect(texts(".poll-voter-count")).toEqual(["3 participants"]);

    click(one(".poll-revote-btn"));
    expect(selected()).toEqual([true, true, false]);
    expect(texts(".poll-revote-btn")).toEqual(["Cancel"]);
    click(one(".poll-revote-btn"));
    expect(document.querySelectorAll(".poll-option.result")).toHaveLength(3);

    click(one(".poll-revote-btn"));
    click(option(0));
    click(option(2));
    expect(texts(".poll-submit-btn")).toEqual(["Save"]);
    click(one(".poll-submit-btn"));
    await settle();
    expect(rpc).toHaveBeenCalledWith("votePoll", { message_id: "m-poll", option_indices: [1, 2] });
    // After the vote, results again; the update brings the new counts.
    expect(document.querySelectorAll(".poll-option.result")).toHaveLength(3);
    view.rerender(
      withApp(<PollBubble msg={poll({ multiple: true, votes: { ...votes, [ME]: [1, 2] } })} currentUserId={ME} />),
    );
    expect(texts(".poll-option-count")).toEqual(["1 (33%)", "3 (100%)", "1 (33%)"]);
  });

  it("starts the choice over when the options change in an update", () => {
    const view = showBubble(poll());
    click(option(1));
    view.rerender(withApp(<PollBubble msg={poll({ options: ["Noodles", "Curry", "Soup"] })} currentUserId={ME} />));
    expect(selected()).toEqual([false, false, false]);
  });

  it.each([
    ["the sender of an open poll", ME, {}, ["✎ Edit"], ["Close"]],
    ["the sender of a closed poll", ME, { closed: true }, [], []],
    ["the sender of a poll past its deadline", ME, { closes_at: "2000-01-01T00:00:00.000Z" }, [], []],
    ["another member", BOB, {}, [], []],
  ])("offers %s edit and close as fits", (_, sender, fields, edit, close) => {
    showBubble(poll(fields, { sender_id: sender }), () => undefined);
    expect(texts(".poll-edit-btn")).toEqual(edit);
    expect(texts(".poll-close-btn")).toEqual(close);
  });

  it("shows no edit button without an edit callback", () => {
    showBubble(poll({}, { sender_id: ME }));
    expect(texts(".poll-edit-btn")).toEqual([]);
  });

  it.each([
    [true, ["closePoll"]],
    [false, []],
  ])("closes through the native question dialog (answered %s)", async (answer, calls) => {
    shell.handle("plugin:dialog|ask", () => answer);
    showBubble(poll({}, { sender_id: ME }));
    click(one(".poll-close-btn"));
    await settle();
    await settle();
    expect(shell.callsOf("plugin:dialog|ask")[0]?.args).toEqual({
      message: "Close this poll?",
      title: "OK",
      kind: "warning",
      okLabel: "Close",
      cancelLabel: "Cancel",
    });
    expect(rpc.mock.calls.map(([method]) => method)).toEqual(calls);
  });

  it("counts down to its deadline and switches to results with the closed badge when it passes", () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout", "Date"] });
    const start = new Date("2030-05-17T12:00:00.000Z").getTime();
    vi.setSystemTime(start);
    showBubble(poll({ multiple: true, closes_at: new Date(start + 90 * MIN).toISOString() }));
    expect(texts(".poll-meta")).toEqual(["Multiple choice · 1h 30m left"]);

    // Over an hour left: the clock moves once a minute.
    act(() => {
      vi.advanceTimersByTime(MIN - 1000);
    });
    expect(texts(".poll-deadline")).toEqual(["1h 30m left"]);
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(texts(".poll-deadline")).toEqual(["1h 29m left"]);

    act(() => {
      vi.advanceTimersByTime(29 * MIN);
    });
    expect(texts(".poll-deadline")).toEqual(["1h 0m left"]);
    act(() => {
      vi.advanceTimersByTime(60 * MIN - 30_000);
    });
    expect(texts(".poll-deadline")).toEqual(["Closing soon"]);
    expect(document.querySelectorAll(".poll-option.selectable")).toHaveLength(3);

    act(() => {
      vi.advanceTimersByTime(30_000);
    });
    expect(texts(".poll-closed-badge")).toEqual(["Closed"]);
    expect(texts(".poll-meta")).toEqual(["Multiple choice · Closed"]);
    expect(document.querySelectorAll(".poll-option.result")).toHaveLength(3);
    expect(document.querySelectorAll("button")).toHaveLength(0);
    // Once expired the clock stops.
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ticks every second once under an hour remains", () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "setTimeout", "clearTimeout", "Date"] });
    const start = new Date("2030-05-17T12:00:00.000Z").getTime();
    vi.setSystemTime(start);
    showBubble(poll({ closes_at: new Date(start + 2 * MIN + 500).toISOString() }));
    expect(texts(".poll-deadline")).toEqual(["2m left"]);
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(texts(".poll-deadline")).toEqual(["1m left"]);
  });
});

describe("PollEditor", () => {
  type Submit = Mock<PollEditorProps["onSubmit"]>;
  function showEditor(props: Partial<PollEditorProps> = {}) {
    const onSubmit: Submit = vi.fn();
    const onClose = vi.fn();
    render(<PollEditor isEdit={false} votesExist={false} onSubmit={onSubmit} onClose={onClose} {...props} />);
    return { onSubmit, onClose };
  }
  const inputs = () => [...document.querySelectorAll<HTMLInputElement>(".poll-create-input")];
  const primary = () => one<HTMLButtonElement>(".modal-btn.primary");
  const preset = (label: string) =>
    [...document.querySelectorAll<HTMLButtonElement>(".poll-deadline-presets button")].find(
      (button) => button.textContent === label,
    ) as HTMLButtonElement;

  it("creates only with a question and two filled options, dropping blank rows", () => {
    const { onSubmit, onClose } = showEditor();
    expect(document.activeElement).toBe(inputs()[0]);
    expect(primary().disabled).toBe(true);
    typeInto(inputs()[0], "  Lunch? ");
    typeInto(inputs()[1], "Noodles");
    expect(primary().disabled).toBe(true);

    click(one(".poll-add-option"));
    expect(document.activeElement).toBe(inputs()[3]);
    expect(inputs()[3].placeholder).toBe("Option 3");
    typeInto(inputs()[3], " Rice ");
    expect(primary().disabled).toBe(false);
    click(primary());
    expect(onSubmit).toHaveBeenCalledExactlyOnceWith("Lunch?", ["Noodles", "Rice"], false, "");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("offers removal above two rows and no add button at ten", () => {
    showEditor({ initialOptions: ["a", "b"] });
    expect(document.querySelectorAll(".poll-option-remove")).toHaveLength(0);
    for (let i = 0; i < 8; i++) click(one(".poll-add-option"));
    expect(document.querySelectorAll(".poll-option-input-row")).toHaveLength(10);
    expect(document.querySelectorAll(".poll-add-option")).toHaveLength(0);
    click(document.querySelectorAll(".poll-option-remove")[0]);
    expect(
      inputs()
        .slice(1, 3)
        .map((input) => input.value),
    ).toEqual(["b", ""]);
  });

  it("moves a row with the arrow keys on its handle", () => {
    const { onSubmit } = showEditor({ initialQuestion: "Q", initialOptions: ["a", "b", "c"] });
    const handles = () => document.querySelectorAll<HTMLElement>(".checklist-edit-handle");
    pressKey("ArrowDown", handles()[0]);
    // The first row has no place above it.
    pressKey("ArrowUp", handles()[0]);
    pressKey("ArrowUp", handles()[2]);
    click(primary());
    expect(onSubmit.mock.calls[0][1]).toEqual(["b", "c", "a"]);
  });

  it("locks the question, options and choice mode once voted, leaving the deadline", () => {
    const { onSubmit } = showEditor({
      isEdit: true,
      votesExist: true,
      initialQuestion: "Lunch?",
      initialOptions: ["Noodles", "Rice"],
      initialMultiple: true,
    });
    expect(texts(".poll-create-note")).toHaveLength(1);
    expect(inputs().every((input) => input.disabled)).toBe(true);
    expect(one<HTMLInputElement>(".poll-create-toggle input").disabled).toBe(true);
    for (const selector of [".checklist-edit-handle", ".poll-option-remove", ".poll-add-option"])
      expect(document.querySelectorAll(selector)).toHaveLength(0);
    expect(primary().textContent).toBe("Save");
    expect(one("h3").textContent).toBe("Edit poll");
    click(preset("1h"));
    click(primary());
    expect(onSubmit.mock.calls[0].slice(0, 3)).toEqual(["Lunch?", ["Noodles", "Rice"], true]);
    expect(onSubmit.mock.calls[0][3]).not.toBe("");
  });

  it("preselects tomorrow 23:59 for a custom deadline chosen at 23:59:30", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2030, 4, 17, 23, 59, 30));
    const { onSubmit } = showEditor({ initialQuestion: "Q", initialOptions: ["a", "b"] });
    click(preset("Custom"));
    expect(document.querySelectorAll(".poll-deadline-picker .schedule-date-input")).toHaveLength(1);
    click(primary());
    expect(onSubmit.mock.calls[0][3]).toBe(new Date(2030, 4, 18, 23, 59).toISOString());
  });

  it.each([
    ["a preset counted from the moment of submitting", ["6h"], 6 * 60 * MIN],
    ["a preset then None", ["24h", "None"], null],
  ])("submits %s", (_, clicks, ahead) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const start = new Date("2030-05-17T12:00:00.000Z").getTime();
    vi.setSystemTime(start);
    const { onSubmit } = showEditor({ initialQuestion: "Q", initialOptions: ["a", "b"] });
    for (const label of clicks) click(preset(label));
    vi.setSystemTime(start + MIN);
    click(primary());
    expect(onSubmit.mock.calls[0][3]).toBe(ahead === null ? "" : new Date(start + MIN + ahead).toISOString());
  });

  it("disables saving with a custom deadline in the past, and keeps that date from the poll", () => {
    showEditor({
      isEdit: true,
      initialQuestion: "Q",
      initialOptions: ["a", "b"],
      initialClosesAt: "2000-01-01T00:00:00Z",
    });
    expect(preset("Custom").classList.contains("active")).toBe(true);
    expect(primary().disabled).toBe(true);
  });

  it.each([
    ["Escape", () => pressKey("Escape")],
    ["Cancel", () => click(one(".modal-btn.cancel"))],
    [
      "a press on the backdrop",
      () => act(() => void one(".modal-overlay").dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))),
    ],
  ])("closes without submitting on %s", (_, close) => {
    const { onSubmit, onClose } = showEditor();
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onSubmit).not.toHaveBeenCalled();
  });
});

describe("the create and edit calls", () => {
  const channel = { id: "c1" } as Channel;
  function deps(call: RpcMock) {
    const order: string[] = [];
    const value: ContentActionsDeps = {
      channel,
      currentUser: { id: ME } as User,
      rpc: ((method: string, params: unknown) => {
        order.push(method);
        return call(method, params);
      }) as RpcCall,
      list: { openChannelId: () => "c1", editMessages: vi.fn() },
      announceSent: vi.fn(() => order.push("announceSent")),
      scrollToEnd: vi.fn(() => order.push("scrollToEnd")),
      playSentSound: vi.fn(),
    };
    return { value, order };
  }
  const result = (extra: Partial<PollEditorResult> = {}): PollEditorResult => ({
    question: "Lunch?",
    options: ["Noodles", "Rice"],
    multiple: false,
    closesAt: "",
    ...extra,
  });

  it.each([
    ["without a deadline", "", { question: "Lunch?", options: ["Noodles", "Rice"], multiple: false }],
    [
      "with a deadline",
      "2030-05-17T12:00:00.000Z",
      { question: "Lunch?", options: ["Noodles", "Rice"], multiple: false, closes_at: "2030-05-17T12:00:00.000Z" },
    ],
  ])("sends a poll %s, then lists it and scrolls to it", async (_, closesAt, metadata) => {
    rpc.mockResolvedValue(poll({}, { sender_id: ME }));
    const { value, order } = deps(rpc);
    await createPoll(value, result({ closesAt }));
    expect(rpc).toHaveBeenCalledWith("sendMessage", { channel_id: "c1", content: "Lunch?", type: "poll", metadata });
    expect(order).toEqual(["sendMessage", "announceSent", "scrollToEnd"]);
    expect(value.announceSent).toHaveBeenCalledWith(expect.objectContaining({ id: "m-poll", type: "poll" }));
  });

  it("alerts a failed creation with the error", async () => {
    rpc.mockRejectedValue(new Error("RPC Error 403: not a member"));
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const alert = vi.fn();
    const { value, order } = deps(rpc);
    await createPoll(value, result(), alert);
    expect(alert).toHaveBeenCalledExactlyOnceWith("Failed to create poll: RPC Error 403: not a member");
    expect(logged).toHaveBeenCalledWith("투표 생성 실패:", expect.any(Error));
    expect(order).toEqual(["sendMessage"]);
  });

  const deadline = "2030-05-17T12:00:00.000Z";
  it.each([
    ["no votes, same deadline", {}, { closesAt: deadline }, ["updatePoll"]],
    ["no votes, deadline removed", {}, { closesAt: "" }, ["updatePoll", "setPollDeadline"]],
    ["votes, same instant written otherwise", { votes: { a: [0] } }, { closesAt: "2030-05-17T14:00:00+02:00" }, []],
    ["votes, deadline moved", { votes: { a: [0] } }, { closesAt: "2030-05-18T12:00:00.000Z" }, ["setPollDeadline"]],
  ])("edits a poll with %s", async (_, fields, change, calls) => {
    const { value } = deps(rpc);
    await editPoll(value, poll({ closes_at: deadline, ...fields }, { sender_id: ME }), result(change));
    expect(rpc.mock.calls.map(([method]) => method)).toEqual(calls);
    if (calls.includes("updatePoll"))
      expect(rpc).toHaveBeenCalledWith("updatePoll", {
        message_id: "m-poll",
        question: "Lunch?",
        options: ["Noodles", "Rice"],
        multiple: false,
      });
    if (calls.includes("setPollDeadline"))
      expect(rpc).toHaveBeenCalledWith("setPollDeadline", { message_id: "m-poll", closes_at: change.closesAt });
  });

  it("logs each failed edit call without stopping the other", async () => {
    rpc.mockRejectedValue(new Error("refused"));
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { value } = deps(rpc);
    await editPoll(value, poll({}, { sender_id: ME }), result({ closesAt: deadline }));
    expect(logged.mock.calls.map(([text]) => text as unknown)).toEqual(["updatePoll failed", "setPollDeadline failed"]);
  });

  it("opens the editor of a voted poll locked, closes it on save and sends only the new deadline", async () => {
    const { value } = deps(rpc);
    const onClose = vi.fn();
    render(
      <PollEditorHost deps={value} message={poll({ votes: { [BOB]: [0] } }, { sender_id: ME })} onClose={onClose} />,
    );
    await whenShown(".poll-deadline-presets");
    const fields = [...document.querySelectorAll<HTMLInputElement>(".poll-create-input")];
    expect(fields.map((field) => field.value)).toEqual(["Lunch?", "Noodles", "Rice", "Soup"]);
    expect(fields.every((field) => field.disabled)).toBe(true);
    const oneHour = [...document.querySelectorAll<HTMLButtonElement>(".poll-deadline-presets button")].find(
      (button) => button.textContent === "1h",
    );
    if (oneHour === undefined) throw new Error("no 1h preset");
    click(oneHour);
    click(one(".modal-btn.primary"));
    await settle();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(rpc.mock.calls.map(([method]) => method)).toEqual(["setPollDeadline"]);
  });
});
