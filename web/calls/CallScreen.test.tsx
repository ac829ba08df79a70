// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { initTranslator } from "../appearance/i18n";
import type { User } from "../server/records";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { fakeServices } from "../widgets/testing/fakeServices";
import { AttachVideoContext, PICTURE_MAX_TRIES } from "./CallPicture";
import { CallScreen } from "./CallScreen";
import type { CallState } from "./callState";
import type { CallTrack } from "./rtc";
import { FakeCallManager, fakeCall, fakeStream } from "./testing/fakeCallManager";

const ME: User = { id: "alice", nickname: "alice", avatar_url: null } as User;

beforeAll(() => initTranslator("en"));
beforeEach(() => {
  vi.useFakeTimers({
    toFake: [
      "setTimeout",
      "clearTimeout",
      "setInterval",
      "clearInterval",
      "Date",
      "requestAnimationFrame",
      "cancelAnimationFrame",
    ],
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

interface Attached {
  track: CallTrack;
  canvas: HTMLCanvasElement;
  mirrored: boolean;
  detached: boolean;
  firstFrame: () => void;
}

function mount(manager: FakeCallManager) {
  const attached: Attached[] = [];
  const attach = (
    track: CallTrack,
    canvas: HTMLCanvasElement,
    options: { mirrored?: boolean; onFirstFrame?: () => void } = {},
  ) => {
    const entry: Attached = {
      track,
      canvas,
      mirrored: options.mirrored ?? false,
      detached: false,
      firstFrame: () => options.onFirstFrame?.(),
    };
    attached.push(entry);
    return () => {
      entry.detached = true;
    };
  };
  const onClose = vi.fn();
  const app = createAppContext(fakeServices());
  render(
    <AppContextProvider value={app}>
      <AttachVideoContext.Provider value={attach}>
        <CallScreen manager={manager} currentUser={ME} onClose={onClose} />
      </AttachVideoContext.Provider>
    </AppContextProvider>,
  );
  /** What each live canvas shows, by its part: the track id, "~" when mirrored. */
  const pictures = (): Record<string, string> =>
    Object.fromEntries(
      attached
        .filter((entry) => !entry.detached && entry.canvas.isConnected)
        .map((entry): [string, string] => [
          entry.canvas.dataset.part ?? "",
          `${entry.track.id}${entry.mirrored ? "~" : ""}`,
        ]),
    );
  return { onClose, attached, pictures };
}

function act_(work: () => void) {
  act(work);
}

function advance(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

function part(name: string): HTMLElement | null {
  return document.querySelector<HTMLElement>(`[data-part="${name}"]`);
}

function text(name: string): string | null {
  return part(name)?.textContent ?? null;
}

function buttonTitles(): string[] {
  return [...document.querySelectorAll<HTMLButtonElement>('[data-part="controls"] button')].map((b) => b.title);
}

function button(title: string): HTMLButtonElement {
  return one<HTMLButtonElement>(`button[title="${title}"]`);
}

/** A manager that shows a call in `state` before the screen mounts. */
function managerIn(state: CallState, fields: Parameters<typeof fakeCall>[0] = {}) {
  const manager = new FakeCallManager();
  manager.state = state;
  manager.currentCall = fakeCall(fields);
  return manager;
}

/** A connected video call with both pictures. */
function connectedVideo() {
  const manager = managerIn("connected", { connectedTime: Date.now() });
  manager.local = fakeStream(true, "own");
  manager.remote = fakeStream(true, "remote");
  return manager;
}

describe("following the controller", () => {
  it.each<[string, CallState, string]>([
    ["a matching hang-up while it rings here", "ended", "End call"],
    ["a decline", "rejected", "Declined"],
    ["a failed answer", "failed", "Connection failed"],
  ])("%s stays on screen for 1.5 s, then the screen closes", (_name, terminal, status) => {
    const manager = managerIn("incoming");
    const { onClose } = mount(manager);
    act_(() => manager.announce(terminal));
    expect(manager.state).toBe("idle");
    expect(text("status")).toBe(status);
    advance(1_499);
    expect(onClose).not.toHaveBeenCalled();
    expect(text("status")).toBe(status);
    advance(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("closes at once when the controller goes straight to idle (answered on another device)", () => {
    const manager = managerIn("incoming");
    const { onClose } = mount(manager);
    act_(() => manager.announce("idle", null));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("closes at once when mounted after the controller is idle again", () => {
    const { onClose } = mount(new FakeCallManager());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("shows a new incoming call that arrives during the hold at once, and keeps it", () => {
    const manager = managerIn("connected", { connectedTime: Date.now() });
    const { onClose } = mount(manager);
    act_(() => manager.announce("ended"));
    advance(500);
    act_(() => manager.announce("incoming", fakeCall({ callId: "call-2", callType: "audio" })));
    expect(text("status")).toBe("Incoming Voice call");
    advance(5_000);
    expect(onClose).not.toHaveBeenCalled();
    expect(text("status")).toBe("Incoming Voice call");
  });

  it("says the peer has not allowed the camera when a video call is rejected with permission_denied", () => {
    const manager = managerIn("outgoing");
    mount(manager);
    manager.rejectReason = "permission_denied";
    act_(() => manager.announce("rejected"));
    expect(text("status")).toBe("The other person hasn't allowed camera or microphone access");
  });

  it("counts the duration from the connected time, once a second", () => {
    const manager = managerIn("connected", { callType: "audio", connectedTime: Date.now() - 75 * 60_000 });
    mount(manager);
    expect(text("status")).toBe("75:00");
    advance(1_000);
    expect(text("status")).toBe("75:01");
  });

  it("stops listening when it unmounts", () => {
    const manager = managerIn("connected", { connectedTime: Date.now() });
    mount(manager);
    expect(manager.listenerCount).toBeGreaterThan(0);
    cleanup();
    expect(manager.listenerCount).toBe(0);
  });
});

describe("the buttons", () => {
  it("offers decline and accept while it rings, and hands them to the controller", () => {
    const manager = managerIn("incoming");
    mount(manager);
    expect(buttonTitles()).toEqual(["Decline", "Accept"]);
    click(button("Accept"));
    click(button("Decline"));
    expect(manager.actions).toEqual(["acceptCall", "rejectCall:declined"]);
  });

  it("switches mute, camera and deafen with their titles, and hangs up", () => {
    const manager = connectedVideo();
    mount(manager);
    expect(buttonTitles()).toEqual(["Mute", "Turn camera off", "Mute sound", "End call"]);
    click(button("Mute"));
    click(button("Turn camera off"));
    click(button("Mute sound"));
    expect(buttonTitles()).toEqual(["Unmute", "Turn camera on", "Unmute sound", "End call"]);
    click(button("Unmute"));
    click(button("End call"));
    expect(manager.actions).toEqual([
      "toggleMute:true",
      "toggleVideo:false",
      "setDeafened:true",
      "toggleMute:false",
      "endCall:ended",
    ]);
  });

  it("has no camera button and no minimise before connecting in a voice call", () => {
    mount(managerIn("outgoing", { callType: "audio" }));
    expect(buttonTitles()).toEqual(["Mute", "Mute sound", "End call"]);
    expect(document.querySelector('button[title="Minimize"]')).toBeNull();
  });

  it("switches deafen off when the call ends, on the screen and in the controller", () => {
    const manager = connectedVideo();
    mount(manager);
    click(button("Mute sound"));
    act_(() => manager.announce("ended"));
    expect(buttonTitles()).toContain("Mute sound");
    expect(manager.actions).toEqual(["setDeafened:true", "setDeafened:false"]);
  });

  it("starts a call that replaces a held one with the microphone and camera on", () => {
    const manager = connectedVideo();
    mount(manager);
    click(button("Mute"));
    click(button("Turn camera off"));
    act_(() => manager.announce("ended"));
    act_(() => manager.announce("incoming", fakeCall({ callId: "call-2" })));
    act_(() => manager.announce("connecting"));
    expect(buttonTitles()).toEqual(["Mute", "Turn camera off", "Mute sound", "End call"]);
  });
});

describe("auto-hide", () => {
  const opacity = () => part("controls")?.style.opacity;

  it("hides the controls and the cursor of a connected video call 3 s after the last activity", () => {
    mount(connectedVideo());
    advance(2_000);
    act_(() => part("call-screen")?.dispatchEvent(new MouseEvent("mousemove", { bubbles: true })));
    advance(2_999);
    expect(opacity()).toBe("1");
    advance(1);
    expect(opacity()).toBe("0");
    expect(part("call-screen")?.style.cursor).toBe("none");
    act_(() => part("call-screen")?.dispatchEvent(new MouseEvent("mousemove", { bubbles: true })));
    expect(opacity()).toBe("1");
    expect(part("call-screen")?.style.cursor).toBe("default");
  });

  it("counts a button press as activity", () => {
    mount(connectedVideo());
    advance(2_500);
    click(button("Mute"));
    advance(2_500);
    expect(opacity()).toBe("1");
  });

  it.each<[string, () => FakeCallManager]>([
    ["a connected voice call", () => managerIn("connected", { callType: "audio", connectedTime: Date.now() })],
    ["a video call still connecting", () => managerIn("connecting")],
  ])("keeps the controls of %s visible", (_name, make) => {
    mount(make());
    advance(10_000);
    expect(opacity()).toBe("1");
  });
});

describe("the video layout", () => {
  it("shows the other person full-window and the own camera mirrored in the small frame, swapping on a click of the frame", () => {
    const { pictures } = mount(connectedVideo());
    // The own picture is attached on the next animation frame.
    advance(16);
    expect(pictures()).toEqual({ "remote-picture": "remote-video", "own-picture": "own-video~" });
    expect(part("pip")?.contains(part("own-picture"))).toBe(true);
    expect(part("top-info")).toBeNull();
    expect(text("corner-info")).toBe("bob00:00");

    click(one('[data-part="remote-picture"]'));
    expect(part("pip")?.contains(part("own-picture"))).toBe(true);

    click(one('[data-part="own-picture"]'));
    expect(part("pip")?.contains(part("remote-picture"))).toBe(true);
    expect(part("pip")?.contains(part("own-picture"))).toBe(false);
    expect(part("corner-info")).toBeNull();

    click(one('[data-part="remote-picture"]'));
    expect(part("pip")?.contains(part("own-picture"))).toBe(true);
  });

  it("shows the own avatar with a camera-off icon in the small frame while the own camera is off", () => {
    mount(connectedVideo());
    click(button("Turn camera off"));
    expect(part("own-picture")).toBeNull();
    expect(part("pip-camera-off")?.textContent).toBe("A");
    expect(part("pip-camera-off")?.querySelector('[data-part="camera-off"]')).not.toBeNull();
  });

  it("shows the top info with a camera-off icon when the other person turns the camera off", () => {
    const manager = connectedVideo();
    const { pictures } = mount(manager);
    act_(() => manager.setRemote(manager.remote, false));
    advance(16);
    expect(pictures()).toEqual({ "own-picture": "own-video~" });
    expect(text("name")).toBe("bob");
    expect(part("top-info")?.querySelector('[data-part="camera-off"]')).not.toBeNull();
    expect(part("corner-info")).toBeNull();
  });

  it("picks up a remote video track that joins the same stream later", () => {
    const manager = managerIn("connected", { connectedTime: Date.now() });
    const remote = fakeStream(false, "remote");
    manager.remote = remote;
    const { pictures } = mount(manager);
    expect(pictures()).toEqual({});
    remote.addTrack(fakeStream(true, "late").getVideoTracks()[0]);
    act_(() => manager.setRemote(remote));
    expect(pictures()).toEqual({ "remote-picture": "late-video" });
  });

  it("shows the own camera only from connecting on, and no pictures at all in a voice call", () => {
    const manager = managerIn("outgoing");
    manager.local = fakeStream(true, "own");
    const { pictures } = mount(manager);
    expect(pictures()).toEqual({});
    act_(() => manager.announce("connecting"));
    advance(16);
    expect(pictures()).toEqual({ "own-picture": "own-video~" });

    cleanup();
    const voice = managerIn("connected", { callType: "audio", connectedTime: Date.now() });
    voice.local = fakeStream(true, "own");
    voice.remote = fakeStream(true, "remote");
    const second = mount(voice);
    expect(second.pictures()).toEqual({});
    expect(part("pip")).toBeNull();
  });
});

describe("the own picture", () => {
  it.each([
    ["shows on the third try", 3, 3],
    ["never shows", null, PICTURE_MAX_TRIES],
  ])("is attached again every 250 ms until it %s", (_name, showsOn, tries) => {
    const manager = connectedVideo();
    const { attached } = mount(manager);
    const own = () => attached.filter((entry) => entry.track.id === "own-video");
    expect(own()).toHaveLength(0);
    for (let step = 0; step < 20; step += 1) {
      advance(step === 0 ? 16 : 250);
      if (own().length === showsOn) own()[own().length - 1].firstFrame();
    }
    expect(own()).toHaveLength(tries);
    expect(own().filter((entry) => !entry.detached)).toHaveLength(1);
  });
});

describe("the minimised tile", () => {
  const W = () => window.innerWidth;
  const H = () => window.innerHeight;
  const tile = () => one('[data-part="mini-tile"]');
  const at = () => [tile().style.left, tile().style.top];
  const mouse = (target: EventTarget, type: string, x: number, y: number) =>
    act_(() => target.dispatchEvent(new MouseEvent(type, { bubbles: true, clientX: x, clientY: y, button: 0 })));

  function minimise(manager: FakeCallManager) {
    const mounted = mount(manager);
    click(button("Minimize"));
    return mounted;
  }

  it("starts top right with the remote picture, follows a drag past 4 px and snaps to the quarter's corner", () => {
    const { pictures } = minimise(connectedVideo());
    expect(at()).toEqual([`${W() - 196}px`, "16px"]);
    expect(pictures()).toEqual({ "remote-picture": "remote-video" });
    expect(tile().style.cursor).toBe("grab");

    const start = { x: W() - 100, y: 100 };
    mouse(tile(), "mousedown", start.x, start.y);
    mouse(document, "mousemove", start.x - 3, start.y + 3);
    expect(at()).toEqual([`${W() - 196}px`, "16px"]);
    // Far past the lower left corner: held inside the margins.
    mouse(document, "mousemove", -500, H() + 500);
    expect(at()).toEqual(["16px", `${H() - 256}px`]);
    expect(tile().style.cursor).toBe("grabbing");
    expect(tile().style.transition).toBe("");
    // Dropped with its centre in the lower left quarter.
    mouse(document, "mousemove", start.x - W() / 2 - 50, start.y + H() / 2);
    mouse(document, "mouseup", start.x - W() / 2 - 50, start.y + H() / 2);
    expect(at()).toEqual(["16px", `${H() - 256}px`]);
    expect(tile().style.transition).toContain("0.26s");
    expect(tile().style.cursor).toBe("grab");
  });

  it("keeps to the corners of the zoomed page under the body's zoom (the font scale)", () => {
    document.body.style.setProperty("zoom", "1.25");
    try {
      minimise(connectedVideo());
      const page = { width: W() / 1.25, height: H() / 1.25 };
      expect(at()).toEqual([`${page.width - 196}px`, "16px"]);
      // The pointer moves in window pixels: 125 of them are 100 of the page's.
      mouse(tile(), "mousedown", W() - 100, 100);
      mouse(document, "mousemove", W() - 225, 225);
      expect(at()).toEqual([`${page.width - 296}px`, "116px"]);
      mouse(document, "mouseup", 100, H() - 100);
      expect(at()).toEqual(["16px", `${page.height - 256}px`]);
    } finally {
      document.body.style.removeProperty("zoom");
    }
  });

  it("restores the full view on a click that was not a drag", () => {
    minimise(connectedVideo());
    mouse(tile(), "mousedown", 900, 100);
    mouse(document, "mousemove", 902, 101);
    mouse(document, "mouseup", 902, 101);
    expect(part("mini-tile")).toBeNull();
    expect(part("call-screen")).not.toBeNull();
  });

  it.each<[string, () => FakeCallManager, string]>([
    ["a voice call", () => managerIn("connected", { callType: "audio", connectedTime: Date.now() }), "phone"],
    [
      "a video call whose remote camera is off",
      () => {
        const manager = connectedVideo();
        manager.isRemoteVideoEnabled = false;
        return manager;
      },
      "camera-off",
    ],
  ])("shows the remote initial and an icon in %s", (_name, make, icon) => {
    minimise(make());
    expect(part("avatar")?.textContent).toBe("B");
    expect(tile().querySelector(`[data-part="${icon}"]`)).not.toBeNull();
  });

  it("goes back to the full view, and the corner to top right, when the call ends", () => {
    const manager = connectedVideo();
    minimise(manager);
    mouse(tile(), "mousedown", W() - 100, 100);
    mouse(document, "mousemove", 100, H() - 100);
    mouse(document, "mouseup", 100, H() - 100);
    act_(() => manager.announce("ended"));
    expect(part("mini-tile")).toBeNull();
    expect(text("status")).toBe("End call");
    act_(() => manager.announce("incoming", fakeCall({ callId: "call-2" })));
    act_(() => manager.announce("connected", fakeCall({ callId: "call-2", connectedTime: Date.now() })));
    click(button("Minimize"));
    expect(at()).toEqual([`${W() - 196}px`, "16px"]);
  });
});
