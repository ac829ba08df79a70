import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createOwnActionEcho, ECHO_EXPIRY_MS, type OwnActionEchoSet } from "./ownActionEcho";

describe("own-action echo set", () => {
  let echo: OwnActionEchoSet;
  beforeEach(() => {
    vi.useFakeTimers();
    echo = createOwnActionEcho();
  });
  afterEach(() => {
    echo.dispose();
    vi.useRealTimers();
  });

  it("skips the echo once, then lets the next push about the article through", () => {
    echo.add("a1");
    expect(echo.take("a2")).toBe(false);
    expect(echo.take("a1")).toBe(true);
    expect(echo.take("a1")).toBe(false);
  });

  it("forgets an id whose call failed, so the next push is not swallowed", () => {
    echo.add("a1");
    echo.cancel("a1");
    expect(echo.take("a1")).toBe(false);
  });

  it("forgets an id when no push came within the expiry", () => {
    echo.add("a1");
    vi.advanceTimersByTime(ECHO_EXPIRY_MS - 1);
    echo.add("a2");
    vi.advanceTimersByTime(1);
    expect(echo.take("a1")).toBe(false);
    expect(echo.take("a2")).toBe(true);
  });

  it("counts two own actions on one article as two echoes, each expiring on its own", () => {
    echo.add("a1");
    vi.advanceTimersByTime(5_000);
    echo.add("a1");
    vi.advanceTimersByTime(5_000);
    // The first has expired; the second still waits for its echo.
    expect(echo.take("a1")).toBe(true);
    expect(echo.take("a1")).toBe(false);
  });

  it("keeps the other entries when one is taken and leaves no timer after dispose", () => {
    echo.add("a1");
    echo.add("a1");
    expect(echo.take("a1")).toBe(true);
    echo.dispose();
    expect(vi.getTimerCount()).toBe(0);
    expect(echo.take("a1")).toBe(false);
  });
});
