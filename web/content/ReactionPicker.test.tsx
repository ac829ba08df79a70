// @vitest-environment happy-dom
/**
 * The picker opens above its bubble, and below it when above would start
 * over the top edge of the scrolling list (a tall bubble at the list's top).
 */
import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { cleanup, one, render } from "../widgets/testing/render";
import { ReactionPicker } from "./ReactionPicker";

const LIST_TOP = 100;
let pickerTop = 0;

beforeEach(() => {
  vi.stubGlobal(
    "fetch",
    vi.fn(() => new Promise<Response>(() => {})),
  );
  vi.stubGlobal("matchMedia", () => ({ matches: true }));
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const top = this.classList.contains("chat-messages") ? LIST_TOP : pickerTop;
    return { top, bottom: top + 48, left: 0, right: 300, width: 300, height: 48, x: 0, y: top, toJSON: () => ({}) };
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

it.each([
  ["room above the bubble", LIST_TOP + 10, false],
  ["starting exactly at the list's top", LIST_TOP, false],
  ["starting over the list's top", LIST_TOP - 30, true],
])("%s: below = %s", (_, top, below) => {
  pickerTop = top;
  const { container } = render(
    <div className="chat-messages">
      <ReactionPicker onPick={() => {}} />
    </div>,
  );
  expect(one(".reaction-picker", container).classList.contains("below")).toBe(below);
});
