// @vitest-environment happy-dom
/**
 * The list-editing hooks the poll and checklist editors share: a handle drag
 * that starts only past its threshold, slides the rows between origin and
 * target by one pitch and reports the move on release; the row move itself;
 * and the focus handed to a row's input once it has rendered.
 */
import { act, useEffect, useRef, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { cleanup, click, one, render } from "../widgets/testing/render";
import { moveRow } from "./moveRow";
import { rowPitch, useRowReorder, type RowReorder } from "./useRowReorder";
import { useRowFocus } from "./useRowFocus";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** Gives a row the box it would have in a laid-out list. */
function placeRow(row: Element, top: number, height: number): void {
  Object.defineProperty(row, "getBoundingClientRect", {
    value: () => ({ top, height, bottom: top + height, left: 0, right: 100, width: 100, x: 0, y: top }),
  });
}

/** The hook's latest answer, as the last render saw it. */
let hook: RowReorder;
function keep(answer: RowReorder): void {
  hook = answer;
}

function DragList({ count, onMove }: { count: number; onMove: (from: number, to: number) => void }) {
  const listRef = useRef<HTMLUListElement>(null);
  const reorder = useRowReorder({ listRef, rowSelector: ".row", onMove });
  useEffect(() => keep(reorder));
  return (
    <ul ref={listRef}>
      {Array.from({ length: count }, (_, index) => (
        <li key={index} className="row" data-index={index} style={reorder.rowStyle(index)}>
          <span className="handle" onPointerDown={(event) => reorder.startDrag(event, index)} />
        </li>
      ))}
    </ul>
  );
}

/** Four rows 40 px apart, starting at the top of the window. */
function fourRows(onMove = vi.fn()) {
  const view = render(<DragList count={4} onMove={onMove} />);
  view.container.querySelectorAll(".row").forEach((row, index) => placeRow(row, index * 40, 36));
  return { view, onMove };
}

function press(index: number, clientY: number, button = 0): void {
  const handle = document.querySelectorAll(".handle")[index];
  act(() => {
    handle.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button, clientY }));
  });
}

function pointer(type: "pointermove" | "pointerup" | "pointercancel", clientY: number): void {
  act(() => {
    window.dispatchEvent(new PointerEvent(type, { clientY }));
  });
}

function transformOf(index: number): string {
  return one<HTMLElement>(`.row[data-index="${index}"]`).style.transform;
}

describe("useRowReorder", () => {
  it("does nothing for a press that travels less than 4 px", () => {
    const { onMove } = fourRows();
    press(0, 20);
    pointer("pointermove", 23);
    expect(hook.dragIndex).toBeNull();
    expect(transformOf(1)).toBe("");
    pointer("pointerup", 23);
    expect(onMove).not.toHaveBeenCalled();
    expect(hook.justDraggedRef.current).toBe(false);
  });

  it("ignores a press of a button other than the primary one", () => {
    const { onMove } = fourRows();
    press(0, 20, 2);
    pointer("pointermove", 85);
    pointer("pointerup", 85);
    expect(hook.dragIndex).toBeNull();
    expect(onMove).not.toHaveBeenCalled();
  });

  it("drags the first of four rows into third place, the rows between sliding up", () => {
    vi.useFakeTimers();
    const { onMove } = fourRows();
    press(0, 20);
    pointer("pointermove", 24);
    expect(hook.dragIndex).toBe(0);
    expect(document.body.style.userSelect).toBe("none");
    // Over the upper half of the third row.
    pointer("pointermove", 85);
    expect(transformOf(0)).toBe("translateY(65px)");
    expect([1, 2, 3].map(transformOf)).toEqual(["translateY(-40px)", "translateY(-40px)", "translateY(0)"]);

    pointer("pointerup", 85);
    expect(onMove).toHaveBeenCalledExactlyOnceWith(0, 2);
    expect(hook.dragIndex).toBeNull();
    expect(document.body.style.userSelect).toBe("");
    expect(hook.justDraggedRef.current).toBe(true);
    vi.runAllTimers();
    expect(hook.justDraggedRef.current).toBe(false);
  });

  it("slides the rows from the target to the origin down when dragging upwards", () => {
    const { onMove } = fourRows();
    press(3, 130);
    pointer("pointermove", 50);
    expect([0, 1, 2].map(transformOf)).toEqual(["translateY(0)", "translateY(40px)", "translateY(40px)"]);
    pointer("pointerup", 50);
    expect(onMove).toHaveBeenCalledExactlyOnceWith(3, 1);
  });

  it.each([
    ["below the last row", 400, 3],
    ["above the first row", -50, 0],
  ])("takes the nearest end for a pointer %s", (_, y, target) => {
    const { onMove } = fourRows();
    press(1, 60);
    pointer("pointermove", y);
    pointer("pointerup", y);
    expect(onMove).toHaveBeenCalledExactlyOnceWith(1, target);
  });

  it("reports no move for a drag released at its own place, or cancelled", () => {
    const { onMove } = fourRows();
    press(1, 50);
    pointer("pointermove", 56);
    pointer("pointerup", 56);
    press(1, 60);
    pointer("pointermove", 140);
    pointer("pointercancel", 140);
    expect(onMove).not.toHaveBeenCalled();
    expect(hook.dragIndex).toBeNull();
    expect(document.body.style.userSelect).toBe("");
  });

  it.each([
    ["two rows", [0, 52], 0, 52],
    ["one row with a height", [0], 30, 34],
    ["one row without a height", [0], 0, 44],
    ["no rows", [], 0, 44],
  ])("measures the pitch of %s", (_, tops, height, pitch) => {
    const rows = tops.map((top) => {
      const row = document.createElement("li");
      placeRow(row, top, height);
      return row;
    });
    expect(rowPitch(rows)).toBe(pitch);
  });
});

describe("moveRow", () => {
  it.each([
    [0, 2, ["b", "c", "a", "d"]],
    [3, 1, ["a", "d", "b", "c"]],
    [1, 1, ["a", "b", "c", "d"]],
    [1, 4, ["a", "b", "c", "d"]],
    [-1, 2, ["a", "b", "c", "d"]],
  ])("moves the row at %i to %i", (from, to, expected) => {
    expect(moveRow(["a", "b", "c", "d"], from, to)).toEqual(expected);
  });
});

function FocusList() {
  const [keys, setKeys] = useState([1, 2]);
  const { register, focusRow } = useRowFocus();
  const add = () => {
    const key = keys.length + 1;
    setKeys([...keys, key]);
    focusRow(key);
  };
  return (
    <div>
      {keys.map((key) => (
        <input key={key} data-key={key} ref={register(key)} />
      ))}
      <button className="add" onClick={add} />
      <button className="missing" onClick={() => focusRow(99)} />
    </div>
  );
}

describe("useRowFocus", () => {
  it("focuses the input of a row once it has rendered, and ignores a key without one", () => {
    const scrolled = vi.spyOn(HTMLElement.prototype, "scrollIntoView");
    render(<FocusList />);
    click(one(".add"));
    expect(document.activeElement).toBe(one('input[data-key="3"]'));
    expect(scrolled).toHaveBeenCalledWith({ block: "nearest" });

    click(one(".missing"));
    expect(document.activeElement).toBe(one('input[data-key="3"]'));
  });
});
