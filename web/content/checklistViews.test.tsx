// @vitest-environment happy-dom
/**
 * The checklist bubble (progress, who ticked, the complete and reopen
 * buttons, the completed state) and the editor (save gating, paste, Enter,
 * the row limit, what it submits).
 */
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { normalizeChannelMember, type ChannelMember } from "../server/records";
import { cleanup, click, one, render, typeInto } from "../widgets/testing/render";
import { ChecklistBubble, type ChecklistBubbleProps } from "./ChecklistBubble";
import { ChecklistEditor, type ChecklistEditorProps } from "./ChecklistEditor";
import { checklistMessage, CREATOR, MEMBER } from "./testing/checklists";

beforeAll(() => initTranslator("en"));
afterEach(cleanup);

function member(id: string, nickname: string, userNickname: string): ChannelMember {
  const built = normalizeChannelMember({ user_id: id, nickname, user: { id, nickname: userNickname } });
  if (built === null) throw new Error("the fixture member did not normalise");
  return built;
}

const MEMBERS = [member(CREATOR, "", "Alice"), member(MEMBER, "Bobby", "Bob")];
const tick = (userId: string) => ({ user_id: userId, at: "2026-01-02T00:00:00.000Z" });
const ALL_TICKED = { "i-1": tick(CREATOR), "i-2": tick(MEMBER) };

function renderBubble(metadata: Record<string, unknown>, props: Partial<ChecklistBubbleProps> = {}) {
  const onToggle = vi.fn();
  const onSetCompleted = vi.fn();
  const onEdit = vi.fn();
  render(
    <ChecklistBubble
      msg={checklistMessage(metadata)}
      currentUserId={CREATOR}
      members={MEMBERS}
      onToggle={onToggle}
      onEdit={onEdit}
      onSetCompleted={onSetCompleted}
      {...props}
    />,
  );
  return { onToggle, onSetCompleted, onEdit };
}

const rows = () => [...document.querySelectorAll<HTMLElement>(".checklist-row")];
const completeButton = () => document.querySelector<HTMLButtonElement>(".checklist-complete-btn");

describe("ChecklistBubble", () => {
  it("shows progress, the fill and who ticked, by channel nickname first", () => {
    renderBubble({ checks: { "i-2": tick(MEMBER) } });
    expect(one(".checklist-title").textContent).toBe("Groceries");
    expect(one(".checklist-progress").textContent).toBe("1 / 2");
    expect(one(".checklist-progress").classList.contains("done")).toBe(false);
    expect(one(".checklist-bar-fill").style.width).toBe("50%");
    expect(rows().map((row) => row.querySelector(".checklist-who")?.textContent ?? null)).toEqual([null, "Bobby"]);
    expect(one(".checklist-row:nth-child(2) .checklist-text").classList.contains("checked")).toBe(true);
  });

  it("names nobody for a tick of someone who left, and fills nothing without items", () => {
    renderBubble({ checks: { "i-1": tick("u-gone") } });
    expect(document.querySelector(".checklist-who")).toBeNull();
    cleanup();
    renderBubble({ items: [] });
    expect(one(".checklist-bar-fill").style.width).toBe("0%");
    expect(completeButton()).toBeNull();
  });

  it("toggles a row to its opposite state on a click", () => {
    const { onToggle } = renderBubble({ checks: { "i-2": tick(MEMBER) } });
    click(rows()[0]);
    click(rows()[1]);
    expect(onToggle.mock.calls).toEqual([
      ["i-1", true],
      ["i-2", false],
    ]);
  });

  it.each([
    ["the creator, all ticked", CREATOR, ALL_TICKED, "✓ Complete"],
    ["the creator, one open", CREATOR, { "i-1": tick(CREATOR) }, null],
    ["another member, all ticked", MEMBER, ALL_TICKED, null],
  ])("offers Complete to %s", (_name, userId, checks, label) => {
    const { onSetCompleted } = renderBubble({ checks }, { currentUserId: userId });
    expect(completeButton()?.textContent ?? null).toBe(label);
    if (label === null) return;
    expect(one(".checklist-progress").classList.contains("done")).toBe(true);
    click(completeButton() as HTMLButtonElement);
    expect(onSetCompleted).toHaveBeenCalledWith(true);
  });

  it("shows a completed checklist closed to ticks, with Reopen for the creator", () => {
    const { onToggle, onSetCompleted } = renderBubble({ completed: true, checks: { "i-1": tick(CREATOR) } });
    expect(one(".checklist-completed-badge").textContent).toBe("Completed");
    for (const row of rows()) {
      expect(row.classList.contains("disabled")).toBe(true);
      expect(row.title).toBe("This checklist is completed");
      expect(row.querySelector("input")?.disabled).toBe(true);
    }
    click(rows()[1]);
    expect(onToggle).not.toHaveBeenCalled();
    expect(completeButton()?.classList.contains("secondary")).toBe(true);
    click(completeButton() as HTMLButtonElement);
    expect(onSetCompleted).toHaveBeenCalledWith(false);
  });

  it.each([
    ["the creator of a completed checklist", CREATOR, { completed: true }, true],
    ["a member while anyone may edit", MEMBER, { anyone_can_edit: true }, true],
    [
      "a member once it is completed, even when anyone may edit",
      MEMBER,
      { anyone_can_edit: true, completed: true },
      false,
    ],
    ["a member when only the creator may edit", MEMBER, {}, false],
  ])("shows the edit button to %s: %s", (_name, userId, metadata, shown) => {
    renderBubble(metadata, { currentUserId: userId });
    expect(document.querySelector(".checklist-edit") !== null).toBe(shown);
    if (userId === MEMBER) expect(completeButton()).toBeNull();
  });
});

function renderEditor(props: Partial<ChecklistEditorProps> = {}) {
  const onSubmit = vi.fn();
  const onClose = vi.fn();
  render(<ChecklistEditor onSubmit={onSubmit} onClose={onClose} {...props} />);
  return { onSubmit, onClose };
}

const titleInput = () => one<HTMLInputElement>(".checklist-title-input");
const rowInputs = () => [...document.querySelectorAll<HTMLInputElement>(".checklist-edit-row .poll-create-input")];
const saveButton = () => one<HTMLButtonElement>(".modal-footer .primary");

function paste(input: HTMLInputElement, text: string): void {
  act(() => {
    const event = new Event("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "clipboardData", { value: { getData: () => text } });
    input.dispatchEvent(event);
  });
}

function pressEnter(input: HTMLInputElement): void {
  act(() => {
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
  });
}

describe("ChecklistEditor", () => {
  it.each([
    ["a title but only blank rows", "Trip", ["  "], false],
    ["rows but a blank title", "   ", ["tickets"], false],
    ["a title and one filled row", "Trip", ["", "tickets"], true],
  ])("with %s the save button is enabled: %s", (_name, title, items, enabled) => {
    renderEditor({ initialItems: items.map((text, index) => ({ id: `i-${index}`, text })) });
    typeInto(titleInput(), title);
    expect(saveButton().disabled).toBe(!enabled);
  });

  it("makes rows of five pasted lines in a new checklist's first row", () => {
    renderEditor();
    expect(one(".modal-header h3").textContent).toBe("New checklist");
    paste(rowInputs()[0], "- milk\n2) bread\n[x] eggs\n\n   ");
    expect(rowInputs().map((input) => input.value)).toEqual(["milk", "bread", "eggs"]);
    expect(one(".checklist-count").textContent).toBe("3 items");
  });

  it("moves on with Enter, adding a row at the end, and stops adding at 50", () => {
    renderEditor();
    pressEnter(rowInputs()[0]);
    expect(rowInputs()).toHaveLength(2);
    expect(document.activeElement).toBe(rowInputs()[1]);
    paste(rowInputs()[1], Array.from({ length: 60 }, (_, index) => `line ${index}`).join("\n"));
    expect(rowInputs()).toHaveLength(50);
    expect(document.querySelector(".poll-add-option")).toBeNull();
    pressEnter(rowInputs()[49]);
    expect(rowInputs()).toHaveLength(50);
  });

  it("submits the trimmed title and filled rows in order with their ids and both flags", () => {
    const { onSubmit, onClose } = renderEditor({
      initialTitle: "Groceries",
      initialItems: [
        { id: "i-1", text: "milk" },
        { id: "i-2", text: "bread" },
      ],
      canComplete: true,
      initialCompleted: true,
    });
    expect(one(".modal-header h3").textContent).toBe("Edit checklist");
    expect(saveButton().textContent).toBe("Save");
    typeInto(titleInput(), "  Groceries!  ");
    click(one(".poll-add-option"));
    typeInto(rowInputs()[2], "  eggs ");
    pressEnter(rowInputs()[2]);
    act(() => {
      rowInputs()[0]
        .closest(".checklist-edit-row")
        ?.querySelector(".checklist-edit-handle")
        ?.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true }));
    });
    const toggles = [...document.querySelectorAll<HTMLInputElement>(".poll-create-toggle input")];
    expect(toggles.map((toggle) => toggle.checked)).toEqual([false, true]);
    click(toggles[0]);
    click(saveButton());
    expect(onSubmit).toHaveBeenCalledWith(
      "Groceries!",
      [
        { id: "i-2", text: "bread" },
        { id: "i-1", text: "milk" },
        { id: "", text: "eggs" },
      ],
      true,
      true,
    );
    expect(onClose).not.toHaveBeenCalled();
  });

  it("hides the toggles it is not given and the remove button of a lone row", () => {
    renderEditor({ canToggle: false });
    expect(document.querySelectorAll(".poll-create-toggle")).toHaveLength(0);
    expect(document.querySelector(".poll-option-remove")).toBeNull();
  });
});
