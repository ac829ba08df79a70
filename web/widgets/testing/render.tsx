// Renders components into the test document (happy-dom) for unit tests of
// the widgets. Test-only: shipped code never imports this file.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}

export interface Rendered {
  container: HTMLElement;
  rerender(ui: ReactNode): void;
  unmount(): void;
}

const mounted = new Set<Rendered>();

export function render(ui: ReactNode): Rendered {
  globalThis.IS_REACT_ACT_ENVIRONMENT = true;
  const container = document.createElement("div");
  document.body.appendChild(container);
  const root: Root = createRoot(container);
  act(() => root.render(ui));
  const rendered: Rendered = {
    container,
    rerender(next) {
      act(() => root.render(next));
    },
    unmount() {
      if (!mounted.delete(rendered)) return;
      act(() => root.unmount());
      container.remove();
    },
  };
  mounted.add(rendered);
  return rendered;
}

/** Unmounts everything render() mounted (for afterEach). */
export function cleanup(): void {
  for (const rendered of [...mounted]) rendered.unmount();
}

export function pressKey(key: string, target: EventTarget = document.activeElement ?? document.body): void {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  });
}

export function click(element: Element): void {
  act(() => {
    element.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
  });
}

export function mouseDown(element: Element): void {
  act(() => {
    element.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
  });
}

/** Types `text` into a controlled input the way React notices it. */
export function typeInto(input: HTMLInputElement, text: string): void {
  act(() => {
    // The prototype's setter, past React's own tracking of the value.
    Reflect.set(HTMLInputElement.prototype, "value", text, input);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

// A screen whose code loads first can take seconds to show while a loaded
// machine runs the other test files beside this one.
const SHOWN_WITHIN_MS = 10_000;

/** The one element matching `selector` once it shows (a screen whose code loads first); fails after 10 s. */
export async function whenShown<E extends Element = HTMLElement>(
  selector: string,
  scope: ParentNode = document,
): Promise<E> {
  const deadline = Date.now() + SHOWN_WITHIN_MS;
  while (Date.now() < deadline) {
    if (scope.querySelector(selector) !== null) return one<E>(selector, scope);
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
  }
  return one<E>(selector, scope);
}

/** The one element matching `selector`; fails the test when there is none or more. */
export function one<E extends Element = HTMLElement>(selector: string, scope: ParentNode = document): E {
  const found = scope.querySelectorAll<E>(selector);
  if (found.length !== 1) throw new Error(`expected one ${selector}, found ${found.length}`);
  return found[0];
}
