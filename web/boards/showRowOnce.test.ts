// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";

import { showRowOnce, type FrameClock } from "./showRowOnce";

/** Frames that run only when the test says so. */
function manualFrames() {
  let queue: (() => void)[] = [];
  let requested = 0;
  const clock: FrameClock = {
    request(callback) {
      requested += 1;
      queue.push(callback);
      return requested;
    },
    cancel() {
      queue = [];
    },
  };
  return {
    clock,
    get requested() {
      return requested;
    },
    runFrame() {
      const due = queue;
      queue = [];
      for (const callback of due) callback();
    },
  };
}

function box(top: number, height: number): DOMRect {
  return { top, height, bottom: top + height, left: 0, right: 100, width: 100, x: 0, y: top } as DOMRect;
}

/** A list 300 px high at the top of the page, scrolled to 1000. */
function list(): HTMLElement {
  const element = document.createElement("div");
  element.getBoundingClientRect = () => box(0, 300);
  element.scrollTop = 1000;
  document.body.append(element);
  return element;
}

function addRow(parent: HTMLElement, id: string, top: number): void {
  const row = document.createElement("div");
  row.dataset.boardId = id;
  row.getBoundingClientRect = () => box(top, 60);
  parent.append(row);
}

afterEach(() => document.body.replaceChildren());

describe("showing a row once it is rendered", () => {
  it.each<[string, number, number]>([
    ["a visible row stays where it is", 100, 1000],
    ["a row below the view is centred", 500, 1000 + 500 - (300 - 60) / 2],
    ["a row cut at the top is centred", -20, 1000 - 20 - (300 - 60) / 2],
  ])("%s", (_case, rowTop, scrollTop) => {
    const frames = manualFrames();
    const element = list();
    showRowOnce(() => element, "a1", frames.clock);
    frames.runFrame();
    addRow(element, "a1", rowTop);
    frames.runFrame();
    expect(element.scrollTop).toBe(scrollTop);
    frames.runFrame();
    expect(frames.requested).toBe(2);
  });

  it("gives up after 30 frames without the row", () => {
    const frames = manualFrames();
    const element = list();
    showRowOnce(() => element, "missing", frames.clock);
    for (let frame = 0; frame < 40; frame += 1) frames.runFrame();
    expect(frames.requested).toBe(30);
  });

  it("finds ids that are not plain words", () => {
    const frames = manualFrames();
    const element = list();
    addRow(element, 'a"1]', 500);
    showRowOnce(() => element, 'a"1]', frames.clock);
    frames.runFrame();
    expect(element.scrollTop).not.toBe(1000);
  });
});
