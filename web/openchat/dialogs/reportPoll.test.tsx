// @vitest-environment happy-dom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { cleanup, render } from "../../widgets/testing/render";
import { PollComposerDialog } from "./PollComposerDialog";
import { ReportReasonDialog } from "./ReportReasonDialog";
import { button, buttonTexts, field, press, type } from "./testing/kit";

beforeAll(() => initTranslator("en"));
afterEach(cleanup);

describe("ReportReasonDialog", () => {
  function renderReport() {
    const onPick = vi.fn();
    render(<ReportReasonDialog onClose={vi.fn()} onPick={onPick} />);
    return onPick;
  }

  it("lists the seven reasons in order", () => {
    renderReport();
    const reasons = [...document.querySelectorAll(".oc-menu-list button")].map((item) => item.textContent);
    expect(reasons).toEqual([
      "Spam or flooding",
      "Abuse or harassment",
      "Sexual content",
      "Child safety",
      "Scam or asking for money",
      "Illegal content",
      "Other",
    ]);
  });

  it("reports a listed reason at once, by its code", async () => {
    const onPick = renderReport();
    await press(button("Child safety"));
    expect(onPick).toHaveBeenCalledWith("minor_safety", "");
  });

  it.each([
    { detail: "", enabled: false },
    { detail: "   \n ", enabled: false },
    { detail: "  They keep posting links \n", enabled: true },
  ])("Other with detail $detail: submit enabled $enabled", async ({ detail, enabled }) => {
    const onPick = renderReport();
    await press(button("Other"));
    type(field("Other"), detail);
    const submit = button("Submit");
    expect(submit.disabled).toBe(!enabled);
    await press(submit);
    if (enabled) expect(onPick).toHaveBeenCalledWith("other", "They keep posting links");
    else expect(onPick).not.toHaveBeenCalled();
  });

  it("goes back from the detail page to the list", async () => {
    renderReport();
    await press(button("Other"));
    await press(button("Back"));
    expect(buttonTexts()).toContain("Spam or flooding");
  });
});

describe("PollComposerDialog", () => {
  function renderPoll() {
    const onSubmit = vi.fn();
    render(<PollComposerDialog onClose={vi.fn()} onSubmit={onSubmit} />);
    return onSubmit;
  }

  it("sends the first and the third when the second of three options is empty", async () => {
    const onSubmit = renderPoll();
    await press(button("+ Add option"));
    type(field("Question"), " Lunch? ");
    type(field("Option 1"), " Noodles ");
    type(field("Option 2"), "   ");
    type(field("Option 3"), "Rice");
    await press(button("Send"));
    expect(onSubmit).toHaveBeenCalledWith("Lunch?", ["Noodles", "Rice"], false);
  });

  it.each([
    { what: "no question", question: " ", options: ["a", "b"], enabled: false },
    { what: "one filled option", question: "Q", options: ["a", " "], enabled: false },
    { what: "a question and two options", question: "Q", options: ["a", "b"], enabled: true },
  ])("Send with $what: $enabled", ({ question, options, enabled }) => {
    renderPoll();
    type(field("Question"), question);
    options.forEach((option, index) => type(field(`Option ${index + 1}`), option));
    expect(button("Send").disabled).toBe(!enabled);
  });

  it("offers more options up to ten, and passes the multiple-answers switch", async () => {
    const onSubmit = renderPoll();
    for (let count = 2; count < 10; count += 1) await press(button("+ Add option"));
    expect(buttonTexts()).not.toContain("+ Add option");
    expect(document.querySelectorAll(".oc-input")).toHaveLength(11);
    type(field("Question"), "Q");
    type(field("Option 1"), "a");
    type(field("Option 10"), "j");
    await press(document.querySelector<HTMLInputElement>(".oc-switch-row input") ?? document.body);
    await press(button("Send"));
    expect(onSubmit).toHaveBeenCalledWith("Q", ["a", "j"], true);
  });
});
