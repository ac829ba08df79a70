// @vitest-environment happy-dom
import { act, memo, useCallback, useState } from "react";
import { afterEach, describe, expect, it } from "vitest";

import { escapeStack, useEscapeClose } from "./escapeStack";
import { cleanup, pressKey, render } from "./testing/render";

interface DialogState {
  name: string;
  enabled: boolean;
  /** Bumped by a redraw; a redrawn dialog gives Escape a new close operation. */
  generation: number;
}

// Memoised, so that a change to one dialog redraws that dialog alone, as
// new data arriving for one dialog does.
const Dialog = memo(function Dialog({
  state,
  onClosed,
}: {
  state: DialogState;
  onClosed: (name: string, label: string) => void;
}) {
  const label = state.generation === 0 ? state.name : `${state.name}#${state.generation}`;
  useEscapeClose(() => onClosed(state.name, label), state.enabled);
  return <div>{label}</div>;
});

type Step =
  | { open: string; enabled?: boolean }
  | { enable: string }
  | { disable: string }
  | { redraw: string }
  | { unmount: string }
  | "escape";

/**
 * Runs the steps against a screen of dialogs (in opening order) and answers
 * the labels of the close operations Escape ran, in order. A dialog closed
 * by Escape leaves the screen, as real dialogs do.
 */
function escapes(steps: Step[]): string[] {
  const closed: string[] = [];
  let update: (change: (dialogs: DialogState[]) => DialogState[]) => void = () => undefined;
  function Screen() {
    const [dialogs, setDialogs] = useState<DialogState[]>([]);
    update = setDialogs;
    const onClosed = useCallback((name: string, label: string) => {
      closed.push(label);
      setDialogs((current) => current.filter((dialog) => dialog.name !== name));
    }, []);
    return dialogs.map((state) => <Dialog key={state.name} state={state} onClosed={onClosed} />);
  }
  render(<Screen />);
  const patch = (name: string, change: (state: DialogState) => DialogState) =>
    act(() => update((dialogs) => dialogs.map((state) => (state.name === name ? change(state) : state))));
  for (const step of steps) {
    if (step === "escape") pressKey("Escape");
    else if ("open" in step) {
      const state = { name: step.open, enabled: step.enabled ?? true, generation: 0 };
      act(() => update((dialogs) => [...dialogs, state]));
    } else if ("enable" in step) patch(step.enable, (state) => ({ ...state, enabled: true }));
    else if ("disable" in step) patch(step.disable, (state) => ({ ...state, enabled: false }));
    else if ("redraw" in step) patch(step.redraw, (state) => ({ ...state, generation: state.generation + 1 }));
    else act(() => update((dialogs) => dialogs.filter((state) => state.name !== step.unmount)));
  }
  return closed;
}

afterEach(cleanup);

describe("escapeStack", () => {
  it.each<{ name: string; steps: Step[]; closed: string[] }>([
    {
      name: "the later of two dialogs closes first, the earlier on the second Escape",
      steps: [{ open: "settings" }, { open: "confirm" }, "escape", "escape", "escape"],
      closed: ["confirm", "settings"],
    },
    {
      name: "three stacked dialogs close topmost first",
      steps: [{ open: "a" }, { open: "b" }, { open: "c" }, "escape", "escape", "escape"],
      closed: ["c", "b", "a"],
    },
    {
      name: "redrawing the earlier dialog keeps it below, with its new close operation",
      steps: [{ open: "settings" }, { open: "confirm" }, { redraw: "settings" }, "escape", "escape"],
      closed: ["confirm", "settings#1"],
    },
    {
      name: "redrawing the topmost keeps it on top",
      steps: [{ open: "a" }, { open: "b" }, { redraw: "b" }, { redraw: "b" }, "escape"],
      closed: ["b#2"],
    },
    {
      name: "a dialog opened disabled is skipped",
      steps: [{ open: "a" }, { open: "b", enabled: false }, "escape", "escape"],
      closed: ["a"],
    },
    {
      name: "a dialog enabled later becomes the topmost",
      steps: [{ open: "a", enabled: false }, { open: "b" }, { enable: "a" }, "escape", "escape"],
      closed: ["a", "b"],
    },
    {
      name: "a disabled topmost hands Escape to the one below",
      steps: [{ open: "a" }, { open: "b" }, { disable: "b" }, "escape", "escape"],
      closed: ["a"],
    },
    {
      name: "an unmounted topmost hands Escape to the one below",
      steps: [{ open: "a" }, { open: "b" }, { unmount: "b" }, "escape"],
      closed: ["a"],
    },
    {
      name: "an unmounted lower dialog is never closed",
      steps: [{ open: "a" }, { open: "b" }, { unmount: "a" }, "escape", "escape"],
      closed: ["b"],
    },
  ])("$name", ({ steps, closed }) => {
    expect(escapes(steps)).toEqual(closed);
    cleanup();
    expect(escapeStack.size).toBe(0);
  });

  it("acts only on Escape, and keeps the key from travelling further while a dialog is open", () => {
    const seen: string[] = [];
    const onWindowKey = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener("keydown", onWindowKey);
    try {
      expect(escapes([{ open: "a" }])).toEqual([]);
      pressKey("Enter");
      pressKey("Escape");
      expect(seen).toEqual(["Enter"]);
      expect(escapeStack.size).toBe(0);
      // With nothing open, Escape is left alone.
      pressKey("Escape");
      expect(seen).toEqual(["Enter", "Escape"]);
    } finally {
      window.removeEventListener("keydown", onWindowKey);
    }
  });

  it("removing an entry twice is harmless", () => {
    const remove = escapeStack.push(() => undefined);
    const kept = escapeStack.push(() => undefined);
    remove();
    remove();
    expect(escapeStack.size).toBe(1);
    kept();
    expect(escapeStack.size).toBe(0);
  });
});
