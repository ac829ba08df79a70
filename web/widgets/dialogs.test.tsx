// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { ConfirmModal, type ConfirmModalProps } from "./ConfirmModal";
import { escapeStack } from "./escapeStack";
import { PromptModal, type PromptModalProps } from "./PromptModal";
import { SIDE_PANEL_CLOSE_MS, SidePanel } from "./SidePanel";
import { cleanup, click, mouseDown, one, pressKey, render, typeInto } from "./testing/render";

beforeAll(() => initTranslator("en"));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function buttons(): HTMLButtonElement[] {
  return [...document.querySelectorAll<HTMLButtonElement>(".prompt-modal-actions button")];
}

function confirmButton(): HTMLButtonElement {
  const found = document.querySelector<HTMLButtonElement>(".prompt-modal-actions button:last-child");
  if (found === null) throw new Error("no confirm button");
  return found;
}

function renderConfirm(props: Partial<ConfirmModalProps> = {}) {
  const calls: string[] = [];
  render(
    <ConfirmModal
      message={"Delete this chat?\nIt cannot be undone."}
      onConfirm={() => calls.push("confirm")}
      onClose={() => calls.push("close")}
      {...props}
    />,
  );
  return calls;
}

describe("ConfirmModal", () => {
  it("shows the message with its line break, cancel and OK, the OK button focused, above other dialogs", () => {
    renderConfirm();
    expect(one(".modal-overlay").className).toBe("modal-overlay confirm-topmost");
    expect(one(".modal-content").className).toBe("modal-content prompt-modal");
    expect(one(".confirm-modal-message").textContent).toBe("Delete this chat?\nIt cannot be undone.");
    expect(buttons().map((b) => [b.textContent, b.className])).toEqual([
      ["Cancel", "cancel"],
      ["OK", "primary"],
    ]);
    expect(document.activeElement).toBe(confirmButton());
    expect(document.querySelector(".modal-header")).toBeNull();
  });

  it.each<{
    name: string;
    props: Partial<ConfirmModalProps>;
    press: "confirm" | "cancel" | "close" | "escape";
    calls: string[];
  }>([
    { name: "confirming calls onConfirm, then onClose", props: {}, press: "confirm", calls: ["confirm", "close"] },
    { name: "cancel only closes", props: {}, press: "cancel", calls: ["close"] },
    { name: "the title's close button only closes", props: { title: "Leave" }, press: "close", calls: ["close"] },
    { name: "Escape only closes", props: {}, press: "escape", calls: ["close"] },
    {
      name: "a notice has one button, which confirms and closes",
      props: { noCancel: true },
      press: "confirm",
      calls: ["confirm", "close"],
    },
  ])("$name", ({ props, press, calls }) => {
    const seen = renderConfirm(props);
    if (press === "confirm") click(confirmButton());
    else if (press === "cancel") click(one("button.cancel"));
    else if (press === "close") click(one(".modal-close"));
    else pressKey("Escape");
    expect(seen).toEqual(calls);
    if (props.noCancel) expect(buttons()).toHaveLength(1);
  });

  it("uses the danger style and the given label", () => {
    renderConfirm({ danger: true, confirmLabel: "Delete" });
    expect([confirmButton().className, confirmButton().textContent]).toEqual(["danger", "Delete"]);
  });

  it.each([
    { typed: "", blocked: true },
    { typed: "general", blocked: true },
    { typed: "Genera", blocked: true },
    { typed: "General", blocked: false },
    { typed: "  General  ", blocked: false },
  ])("with requireText, typing $typed leaves the button blocked: $blocked", ({ typed, blocked }) => {
    const calls = renderConfirm({ requireText: "General", danger: true });
    const field = one<HTMLInputElement>(".prompt-modal-input");
    expect(field.placeholder).toBe('Type "General" to confirm');
    expect(document.activeElement).toBe(field);
    typeInto(field, typed);
    expect(confirmButton().disabled).toBe(blocked);
    // Enter in the field confirms only when not blocked.
    pressKey("Enter", field);
    expect(calls).toEqual(blocked ? [] : ["confirm", "close"]);
  });

  it("with requireCheck, the button works only once the box is ticked", () => {
    const calls = renderConfirm({ requireCheck: "Also delete the boards" });
    expect(one(".confirm-modal-check").textContent).toBe("Also delete the boards");
    expect(confirmButton().disabled).toBe(true);
    click(confirmButton());
    expect(calls).toEqual([]);
    click(one('.confirm-modal-check input[type="checkbox"]'));
    expect(confirmButton().disabled).toBe(false);
    click(confirmButton());
    expect(calls).toEqual(["confirm", "close"]);
  });

  it("a press starting on the backdrop closes; one starting in the box does not", () => {
    const calls = renderConfirm();
    mouseDown(one(".confirm-modal-message"));
    mouseDown(one(".modal-content"));
    expect(calls).toEqual([]);
    mouseDown(one(".modal-overlay"));
    expect(calls).toEqual(["close"]);
  });
});

function renderPrompt(props: Partial<PromptModalProps> = {}) {
  const calls: string[] = [];
  render(
    <PromptModal
      title="Rename"
      placeholder="Name"
      onSubmit={(text) => calls.push(`submit:${text}`)}
      onClose={() => calls.push("close")}
      {...props}
    />,
  );
  return calls;
}

describe("PromptModal", () => {
  it("starts with the default text in a focused field under a titled header", () => {
    renderPrompt({ defaultValue: "Team" });
    const field = one<HTMLInputElement>(".prompt-modal-input");
    expect([field.value, field.placeholder, document.activeElement === field]).toEqual(["Team", "Name", true]);
    expect(one(".modal-header h3").textContent).toBe("Rename");
    expect(one(".modal-overlay").className).toBe("modal-overlay");
  });

  it.each([
    { typed: "  Team  ", allowEmpty: false, calls: ["submit:Team"] },
    { typed: "   ", allowEmpty: false, calls: [] },
    { typed: "", allowEmpty: false, calls: [] },
    { typed: "   ", allowEmpty: true, calls: ["submit:"] },
  ])("submitting $typed (allowEmpty $allowEmpty) hands on $calls and never closes", ({ typed, allowEmpty, calls }) => {
    const seen = renderPrompt({ allowEmpty });
    typeInto(one<HTMLInputElement>(".prompt-modal-input"), typed);
    click(one("button.primary"));
    expect(seen).toEqual(calls);
    pressKey("Enter", one(".prompt-modal-input"));
    expect(seen).toEqual([...calls, ...calls]);
  });

  it("Enter during an input-method composition does not submit", () => {
    const seen = renderPrompt({ defaultValue: "한" });
    const field = one(".prompt-modal-input");
    act(() => {
      field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, isComposing: true }));
    });
    expect(seen).toEqual([]);
  });

  it("passes every edit through format, and centres codes when asked", () => {
    const seen = renderPrompt({ format: (text) => text.toUpperCase(), centered: true });
    const field = one<HTMLInputElement>(".prompt-modal-input");
    expect(field.className).toBe("prompt-modal-input centered");
    typeInto(field, "k7h-m4x");
    expect(field.value).toBe("K7H-M4X");
    click(one("button.primary"));
    expect(seen).toEqual(["submit:K7H-M4X"]);
  });

  it.each(["cancel", "close button", "escape", "backdrop"])("%s closes", (how) => {
    const seen = renderPrompt();
    if (how === "cancel") click(one("button.cancel"));
    else if (how === "close button") click(one(".modal-close"));
    else if (how === "escape") pressKey("Escape");
    else mouseDown(one(".modal-overlay"));
    expect(seen).toEqual(["close"]);
  });

  it("a confirmation opened over the prompt takes the first Escape", () => {
    const seen: string[] = [];
    render(
      <>
        <PromptModal title="Code" onSubmit={() => undefined} onClose={() => seen.push("prompt")} />
        <ConfirmModal message="Sure?" onConfirm={() => undefined} onClose={() => seen.push("confirm")} />
      </>,
    );
    expect(escapeStack.size).toBe(2);
    pressKey("Escape");
    expect(seen).toEqual(["confirm"]);
  });
});

describe("SidePanel", () => {
  function renderPanel() {
    const closes: number[] = [];
    render(
      <SidePanel title="Media" onClose={() => closes.push(Date.now())} headerExtra={<button className="extra" />}>
        <p className="content">files</p>
      </SidePanel>,
    );
    return closes;
  }

  it("lays out the bar with close button, title and the extra content, then the content", () => {
    renderPanel();
    const bar = one(".side-panel-bar");
    expect([...bar.children].map((child) => child.className)).toEqual([
      "side-panel-close",
      "side-panel-title",
      "extra",
    ]);
    expect(one(".side-panel-title").textContent).toBe("Media");
    expect(one(".side-panel-close").title).toBe("Close");
    expect(one(".side-panel .content").textContent).toBe("files");
    expect(escapeStack.size).toBe(0);
  });

  it.each([
    { name: "two quick clicks on the close button", presses: ["button", "button"] },
    { name: "a click and a backdrop press", presses: ["button", "backdrop"] },
    { name: "two backdrop presses", presses: ["backdrop", "backdrop"] },
  ])("$name call onClose once, 180 ms after the first", ({ presses }) => {
    vi.useFakeTimers();
    const start = Date.now();
    const closes = renderPanel();
    for (const press of presses) {
      if (press === "button") click(one(".side-panel-close"));
      else mouseDown(one(".side-panel-overlay"));
      act(() => {
        vi.advanceTimersByTime(50);
      });
    }
    expect(one(".side-panel").className).toBe("side-panel closing");
    expect(closes).toEqual([]);
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(closes).toEqual([start + SIDE_PANEL_CLOSE_MS]);
  });

  it("a press inside the panel does not close it", () => {
    vi.useFakeTimers();
    const closes = renderPanel();
    mouseDown(one(".side-panel .content"));
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(closes).toEqual([]);
    expect(one(".side-panel").className).toBe("side-panel");
  });
});
