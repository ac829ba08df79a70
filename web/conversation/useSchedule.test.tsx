// @vitest-environment happy-dom
// The schedule hook's bookkeeping around its server calls: answers that
// come back late (after a switch, or after a newer request) change nothing,
// a confirm runs once, an edit keeps the time the server answers, and an
// answer without its list shows an empty one.
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { cleanup, click, one, render, whenShown, type Rendered } from "../widgets/testing/render";
import { useSchedule, type ScheduleControls } from "./useSchedule";

interface Call {
  method: string;
  params: Record<string, unknown>;
  answer: (value: unknown) => void;
  refuse: (error: Error) => void;
}

function fakeServer() {
  const calls: Call[] = [];
  const rpc = (method: string, params: Record<string, unknown>) =>
    new Promise((answer, refuse) => calls.push({ method, params, answer, refuse }));
  return { calls, realtime: { rpc } as unknown as Parameters<typeof useSchedule>[0]["realtime"] };
}

function mount(channelId = "c-1") {
  const server = fakeServer();
  const alerts: string[] = [];
  const hook: { current: ScheduleControls | null } = { current: null };
  function Host({ channel }: { channel: string }) {
    const schedule = useSchedule({ channelId: channel, realtime: server.realtime, alert: (text) => alerts.push(text) });
    hook.current = schedule;
    return <>{schedule.layer}</>;
  }
  const rendered: Rendered = render(<Host channel={channelId} />);
  const controls = () => {
    if (hook.current === null) throw new Error("not mounted");
    return hook.current;
  };
  return {
    ...server,
    alerts,
    controls,
    switchTo: (channel: string) => rendered.rerender(<Host channel={channel} />),
  };
}

/** Lets the answered promises run their handlers. */
async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

const entry = (id: string, content: string, at = "2030-01-02T03:04:00.000Z") => ({
  id,
  type: "text",
  content,
  scheduled_at: at,
});

const listed = () => [...document.querySelectorAll(".scheduled-item-content")].map((item) => item.textContent);

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("useSchedule", () => {
  it("opens the list only with the newest answer for the channel still open", async () => {
    const view = mount();
    act(() => view.controls().openScheduledList());
    act(() => view.controls().openScheduledList());
    view.calls[1]?.answer({ scheduled_messages: [entry("s2", "newer")] });
    await settle();
    view.calls[0]?.answer({ scheduled_messages: [entry("s1", "older")] });
    await settle();
    expect(listed()).toEqual(["newer"]);

    click(one(".scheduled-list-modal .modal-close"));
    act(() => view.controls().openScheduledList());
    view.switchTo("c-2");
    view.calls[2]?.answer({ scheduled_messages: [entry("s1", "of the channel left")] });
    await settle();
    expect(document.querySelector(".scheduled-list-modal")).toBeNull();
  });

  it.each([
    ["an answer without its list", (call: Call) => call.answer({})],
    ["a refusal", (call: Call) => call.refuse(new Error("RPC Error 500: down"))],
  ])("shows an empty list after %s", async (_name, answer) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const view = mount();
    act(() => view.controls().openScheduledList());
    answer(view.calls[0]);
    await settle();
    expect(one(".scheduled-list-modal .modal-empty").textContent).toBe("No scheduled messages");
  });

  it("schedules once however often confirm is pressed, then empties the composer", async () => {
    const view = mount();
    const clear = vi.fn();
    act(() => view.controls().openScheduleDialog(" Hello ", clear));
    const confirm = await whenShown<HTMLButtonElement>(".schedule-modal .modal-btn.primary");
    click(confirm);
    click(confirm);
    expect(view.calls.map((call) => [call.method, call.params.content])).toEqual([["scheduleMessage", "Hello"]]);
    expect(confirm.disabled).toBe(true);
    view.calls[0]?.answer({});
    await settle();
    expect(clear).toHaveBeenCalledOnce();
    expect(view.alerts).toEqual(["Scheduled."]);
    expect(document.querySelector(".schedule-modal")).toBeNull();
  });

  it.each([
    ["accepted", (call: Call) => call.answer({ scheduled_at: "2030-01-02T03:04:00Z" }), "Scheduled message updated."],
    ["refused", (call: Call) => call.refuse(new Error("RPC Error 404: gone")), "Edit failed: RPC Error 404: gone"],
  ])("an edit of a listed entry sends its id, its time and the new text; %s, it says so", async (_n, answer, alert) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const view = mount();
    act(() => view.controls().openScheduledList());
    view.calls[0]?.answer({ scheduled_messages: [entry("s1", "draft")] });
    await settle();
    click(one(".scheduled-item-btn.edit"));
    expect(document.querySelector(".scheduled-list-modal")).toBeNull();
    const field = await whenShown<HTMLTextAreaElement>(".schedule-message-input");
    act(() => {
      Reflect.set(HTMLTextAreaElement.prototype, "value", "final", field);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    click(one(".schedule-modal .modal-btn.primary"));
    expect(view.calls[1]?.params).toEqual({
      scheduled_message_id: "s1",
      scheduled_at: "2030-01-02T03:04:00.000Z",
      content: "final",
    });
    answer(view.calls[1]);
    await settle();
    expect(view.alerts).toEqual([alert]);
    // A refused edit leaves the dialog open for another try.
    expect(document.querySelector(".schedule-modal") !== null).toBe(alert.startsWith("Edit failed"));
  });
});
