// @vitest-environment happy-dom
/** The shared search text: the 300 ms rest before a query, blanks at once, a new tab or space emptying it. */
import { act, useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Tab } from "../app";
import { cleanup, render } from "../widgets/testing/render";
import { SEARCH_DELAY_MS, useSidebarSearch, type SidebarSearch } from "./useSidebarSearch";

let latest: SidebarSearch;
function Probe({ tab, space }: { tab: Tab; space: string }) {
  const search = useSidebarSearch(tab, space);
  useEffect(() => {
    latest = search;
  });
  return null;
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function type(text: string): void {
  act(() => {
    latest.setText(text);
  });
}
function wait(ms: number): void {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

describe("the settled query", () => {
  it("follows the trimmed text only once it has rested for the delay since the last change", () => {
    render(<Probe tab="chats" space="s" />);
    type("he");
    wait(SEARCH_DELAY_MS - 1);
    type(" hello ");
    wait(SEARCH_DELAY_MS - 1);
    expect(latest).toMatchObject({ text: " hello ", query: "" });
    wait(1);
    expect(latest.query).toBe("hello");
  });

  it("clears at once when the text becomes blank, and no late timer brings the old query back", () => {
    render(<Probe tab="chats" space="s" />);
    type("hello");
    wait(SEARCH_DELAY_MS);
    type("hello w");
    type("   ");
    expect(latest.query).toBe("");
    wait(SEARCH_DELAY_MS * 2);
    expect(latest.query).toBe("");
  });
});

describe("a new tab or space", () => {
  it.each([
    ["tab", { tab: "contacts", space: "s" }],
    ["space", { tab: "chats", space: "other" }],
  ] as const)("a change of %s empties the text and the query, and a pending search never lands", (_, next) => {
    const view = render(<Probe tab="chats" space="s" />);
    type("alice");
    wait(SEARCH_DELAY_MS);
    type("alice b");
    view.rerender(<Probe tab={next.tab} space={next.space} />);
    expect(latest).toMatchObject({ text: "", query: "" });
    wait(SEARCH_DELAY_MS * 2);
    expect(latest).toMatchObject({ text: "", query: "" });
  });
});
