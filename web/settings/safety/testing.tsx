// Mounting a safety dialog over a scripted server, for the unit tests.
// Test-only: shipped code never imports this file.
import type { ReactNode } from "react";
import { act } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../app";
import { fakeServices, scriptedRealtime } from "../../widgets/testing/fakeServices";
import { render } from "../../widgets/testing/render";

export interface ScriptedCall {
  method: string;
  params: unknown;
  answer: (result?: unknown) => void;
  refuse: (error: Error) => void;
}

/** A server that records every call and answers only when the test says so. */
export function scriptedServer() {
  const calls: ScriptedCall[] = [];
  const rpc = (method: string, params: unknown) =>
    new Promise<unknown>((resolve, reject) => {
      calls.push({ method, params, answer: (result = {}) => resolve(result), refuse: reject });
    });
  return { calls, realtime: scriptedRealtime(rpc) };
}

export function mountWith(
  ui: ReactNode,
  server = scriptedServer(),
  cache: Parameters<typeof fakeServices>[0] = {},
): { app: AppContext; server: ReturnType<typeof scriptedServer> } {
  const app = createAppContext(fakeServices(cache, { realtime: server.realtime }));
  render(<AppContextProvider value={app}>{ui}</AppContextProvider>);
  return { app, server };
}

/** Lets answered calls reach the component. */
export const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

export const texts = (selector: string) =>
  [...document.querySelectorAll(selector)].map((node) => node.textContent ?? "");

export function buttonLabelled(label: string): HTMLButtonElement {
  const found = [...document.querySelectorAll<HTMLButtonElement>("button")].filter(
    (button) => button.textContent === label,
  );
  if (found.length !== 1) throw new Error(`expected one button "${label}", found ${found.length}`);
  return found[0];
}

/** Types into a controlled text area the way React notices it. */
export function typeIntoArea(area: HTMLTextAreaElement, text: string): void {
  act(() => {
    Reflect.set(HTMLTextAreaElement.prototype, "value", text, area);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
