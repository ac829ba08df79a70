// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { clipSelectionToOneMessage, contextMenuAllowed, installInputPolicies } from "./inputPolicies";

beforeEach(() => {
  document.body.innerHTML = `
    <div class="message" id="m1"><div class="message-text" id="t1">first <b>bold</b> message</div><span id="time1">10:00</span></div>
    <div class="message" id="m2"><div class="message-text" id="t2">second message</div></div>
    <p id="outside">outside text</p>
    <input id="field" />
    <textarea id="area"></textarea>
    <div contenteditable="true" id="editor"><span id="inEditor">typing</span></div>
    <div contenteditable="false" id="locked">locked</div>`;
});
afterEach(() => {
  document.getSelection()?.removeAllRanges();
  document.body.innerHTML = "";
});

const byId = (id: string): HTMLElement => {
  const element = document.getElementById(id);
  if (element === null) throw new Error(`no #${id}`);
  return element;
};
const text = (id: string, index = 0): Node => {
  const node = byId(id).childNodes[index];
  if (node === undefined) throw new Error(`no text in #${id}`);
  return node;
};

describe("the browser's context menu", () => {
  it.each([
    ["a message's text", () => text("t1"), false],
    ["a message row", () => byId("m1"), false],
    ["the page body", () => document.body, false],
    ["a non-editable block", () => byId("locked"), false],
    ["a text field", () => byId("field"), true],
    ["a text area", () => byId("area"), true],
    ["editable content", () => byId("editor"), true],
    ["inside editable content", () => text("inEditor"), true],
  ])("on %s is allowed: %s", (_, target, allowed) => {
    expect(contextMenuAllowed(target())).toBe(allowed);
  });

  it("is suppressed by the installed policy except in text fields, and no longer once removed", () => {
    const stop = installInputPolicies();
    const rightClick = (target: EventTarget) => {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      target.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(rightClick(byId("m2"))).toBe(true);
    expect(rightClick(byId("field"))).toBe(false);
    stop();
    expect(rightClick(byId("m2"))).toBe(false);
  });
});

describe("a selection across messages", () => {
  function select(startNode: Node, startOffset: number, endNode: Node, endOffset: number): Selection {
    const selection = document.getSelection();
    if (selection === null) throw new Error("no selection");
    selection.setBaseAndExtent(startNode, startOffset, endNode, endOffset);
    clipSelectionToOneMessage(selection);
    return selection;
  }

  it("from the middle of one message into the next ends with the first message's text", () => {
    const selection = select(text("t1"), 2, text("t2"), 3);
    expect(selection.toString()).toBe("rst bold message");
    const range = selection.getRangeAt(0);
    expect(byId("t1").contains(range.endContainer)).toBe(true);
  });

  it.each([
    ["inside one message", () => [text("t1"), 0, text("t1", 2), 3] as const],
    ["from a message to outside", () => [text("t2"), 7, text("outside"), 7] as const],
    ["from outside into a message", () => [text("time1"), 0, text("t2"), 6] as const],
  ])("%s is left alone", (_, bounds) => {
    const [startNode, startOffset, endNode, endOffset] = bounds();
    const selection = select(startNode, startOffset, endNode, endOffset);
    expect(selection.getRangeAt(0).endContainer).toBe(endNode);
    expect(selection.getRangeAt(0).endOffset).toBe(endOffset);
  });
});
