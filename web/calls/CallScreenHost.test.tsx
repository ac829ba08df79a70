// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { initTranslator } from "../appearance/i18n";
import type { User } from "../server/records";
import { cleanup, render } from "../widgets/testing/render";
import { fakeServices } from "../widgets/testing/fakeServices";
import { AttachVideoContext } from "./CallPicture";
import { CallScreenHost } from "./CallScreenHost";
import { FakeCallManager, fakeCall } from "./testing/fakeCallManager";

const ME = { id: "alice", nickname: "alice", avatar_url: null } as User;

beforeAll(() => initTranslator("en"));
beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function mountHost(manager = new FakeCallManager()) {
  const app = createAppContext(fakeServices(), { user: ME });
  render(
    <AppContextProvider value={app}>
      <AttachVideoContext.Provider value={() => () => {}}>
        <CallScreenHost app={app} user={ME} manager={manager} />
      </AttachVideoContext.Provider>
    </AppContextProvider>,
  );
  const shown = () => document.querySelector('[data-part="call-screen"]') !== null;
  const flag = () => app.stores.view.get().callScreenFlag;
  return { manager, shown, flag };
}

describe("the call screen's place in the root", () => {
  it("shows nothing while idle, and the screen with the flag raised once the state leaves idle", () => {
    const { manager, shown, flag } = mountHost();
    expect([shown(), flag()]).toEqual([false, false]);
    act(() => manager.announce("outgoing", fakeCall()));
    expect([shown(), flag()]).toEqual([true, true]);
  });

  it("keeps a declined call on screen after the controller is idle, until the screen closes", () => {
    const { manager, shown, flag } = mountHost();
    act(() => manager.announce("outgoing", fakeCall()));
    act(() => manager.announce("rejected"));
    expect(manager.state).toBe("idle");
    expect(document.querySelector('[data-part="status"]')?.textContent).toBe("Declined");
    act(() => {
      vi.advanceTimersByTime(1_500);
    });
    expect([shown(), flag()]).toEqual([false, false]);
  });

  it("closes at once when a ringing call is taken on another device", () => {
    const { manager, shown, flag } = mountHost();
    act(() => manager.announce("incoming", fakeCall({ isOutgoing: false })));
    act(() => manager.announce("idle", null));
    expect([shown(), flag()]).toEqual([false, false]);
  });

  it("shows a call already going on when the root mounts", () => {
    const manager = new FakeCallManager();
    manager.state = "connecting";
    manager.currentCall = fakeCall();
    const { shown, flag } = mountHost(manager);
    expect([shown(), flag()]).toEqual([true, true]);
  });
});
