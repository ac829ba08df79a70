// @vitest-environment happy-dom
/**
 * The meeting screen over a fake controller state: which card or view a
 * phase shows, the top bar, admission, tiles and their pictures and sound,
 * minimising, the invite dialog, the audio output menu and the wake lock.
 */
import { act, type ReactNode } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../../app";
import { FakeShell } from "../../shell/testing/fakeShell";
import { initTranslator } from "../../appearance/i18n";
import { copyTextToClipboard } from "../../conversation";
import type { Meeting, MeetingParticipant } from "../../server/featureRecords";
import { normalizeUser, type User } from "../../server/records";
import { StorageClient } from "../../server/storage";
import { fakeServices, scriptedRealtime } from "../../widgets/testing/fakeServices";
import { cleanup, click, mouseDown, one, pressKey, render } from "../../widgets/testing/render";
import { attachVideo, enumerateDevices, listEngineOutputs, type CallStream } from "../rtc";
import { meetingLink } from "./meetingFormat";
import { MeetingScreen, type MeetingControls } from "./MeetingScreen";
import { INITIAL_MEETING_STATE, type MeetingPerson, type MeetingState } from "./meetingState";

vi.mock("../rtc", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../rtc")>()),
  attachVideo: vi.fn(() => () => {}),
  enumerateDevices: vi.fn(() => Promise.resolve([])),
  listEngineOutputs: vi.fn(() => Promise.resolve([])),
}));
vi.mock("../../conversation", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../conversation")>()),
  copyTextToClipboard: vi.fn(),
}));

const user = (id: string, nickname: string): User => {
  const made = normalizeUser({ id, nickname });
  if (made === null) throw new Error("fixture user");
  return made;
};
const ME = user("me", "Mia");
const ANN = user("u-ann", "Ann");
const BERT = user("u-bert", "Bert");

function participant(id: string, display_name: string, fields: Partial<MeetingParticipant> = {}): MeetingParticipant {
  return { id, display_name, avatar_url: null, guest: false, session_id: "", mic_on: true, cam_on: true, ...fields };
}

const MEETING: Meeting = {
  id: "m-1",
  title: "Standup",
  code: "k7hm4x",
  code_display: "K7H-M4X",
  host_id: ME.id,
  tenant_id: "",
  created_at: "2026-12-19T10:00:00Z",
  max_participants: 10,
  track_names: ["mic", "cam"],
  participants: [participant(ME.id, "Mia"), participant(BERT.id, "Bert")],
  pending: [],
  ice_servers: [],
};

class FakeTrack extends EventTarget {
  readyState: "live" | "ended" = "live";
  enabled = true;
  constructor(
    readonly kind: "audio" | "video",
    readonly id: string,
    public muted = false,
  ) {
    super();
  }
  setMuted(muted: boolean) {
    this.muted = muted;
    this.dispatchEvent(new Event(muted ? "mute" : "unmute"));
  }
}

/** A page stream (the browser's kind), holding fake tracks. */
class FakeStream extends MediaStream {
  constructor(private readonly fakeTracks: FakeTrack[]) {
    super();
  }
  override getTracks(): MediaStreamTrack[] {
    return this.fakeTracks as unknown as MediaStreamTrack[];
  }
  override getVideoTracks(): MediaStreamVideoTrack[] {
    return this.getTracks().filter((track) => track.kind === "video") as MediaStreamVideoTrack[];
  }
  override getAudioTracks(): MediaStreamAudioTrack[] {
    return this.getTracks().filter((track) => track.kind === "audio") as MediaStreamAudioTrack[];
  }
}

const streamOf = (...tracks: FakeTrack[]) => new FakeStream(tracks) as unknown as CallStream;

function person(id: string, name: string, fields: Partial<MeetingPerson> = {}): MeetingPerson {
  return {
    id,
    name,
    avatarUrl: null,
    guest: false,
    stream: null,
    micOn: true,
    camOn: true,
    speaking: false,
    ...fields,
  };
}

let events: string[];

function fakeManager(initial: Partial<MeetingState>) {
  let state: MeetingState = { ...INITIAL_MEETING_STATE, ...initial };
  const listeners = new Set<(state: MeetingState) => void>();
  let inviteAnswer: () => Promise<void> = () => Promise.resolve();
  const manager: MeetingControls = {
    getState: () => state,
    subscribe: (listener) => {
      listeners.add(listener);
      listener(state);
      return () => listeners.delete(listener);
    },
    leave: () => {
      events.push("leave");
      return Promise.resolve();
    },
    dismiss: () => events.push("dismiss"),
    toggleMic: () => events.push("toggleMic"),
    toggleCam: () => events.push("toggleCam"),
    admit: (id, admit) => {
      events.push(`admit:${id}:${admit}`);
      return Promise.resolve();
    },
    invite: (ids) => {
      events.push(`invite:${ids.join(",")}`);
      return inviteAnswer();
    },
    setSinkId: (id) => {
      events.push(`sink:${id}`);
      publish({ sinkId: id });
    },
  };
  const publish = (fields: Partial<MeetingState>) =>
    act(() => {
      state = { ...state, ...fields };
      for (const listener of [...listeners]) listener(state);
    });
  return { manager, publish, answerInvites: (answer: () => Promise<void>) => (inviteAnswer = answer) };
}

let friends: User[];

function withApp(ui: ReactNode): ReactNode {
  const realtime = scriptedRealtime((method) =>
    method === "getFriends" ? Promise.resolve({ friends }) : Promise.reject(new Error(`unexpected ${method}`)),
  );
  const app = createAppContext(fakeServices({}, { realtime, storage: StorageClient.client() }));
  return <AppContextProvider value={app}>{ui}</AppContextProvider>;
}

function open(initial: Partial<MeetingState>) {
  const fake = fakeManager(initial);
  render(withApp(<MeetingScreen currentUser={ME} manager={fake.manager} onClose={() => events.push("close")} />));
  return fake;
}

const LIVE: Partial<MeetingState> = { phase: "live", meeting: MEETING, myId: ME.id, isHost: true };

const text = (selector: string) => one(selector).textContent ?? "";
const all = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
const button = (label: string) => {
  const found = all("button").find((element) => element.textContent === label || element.title === label);
  if (found === undefined) throw new Error(`no button ${label}`);
  return found as HTMLButtonElement;
};
const control = (label: string) => one<HTMLButtonElement>(`.meeting-control-button[aria-label="${label}"]`);
const flush = () => act(async () => {});

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});

beforeEach(() => {
  events = [];
  friends = [ME, ANN, BERT];
  vi.mocked(attachVideo).mockClear();
  vi.mocked(copyTextToClipboard).mockClear();
  vi.mocked(enumerateDevices).mockResolvedValue([]);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("notice cards", () => {
  it.each([
    ["ended by the host", { phase: "ended", endReason: "host_left" }, "Standup", "The host ended the meeting"],
    ["ended, the host lost", { phase: "ended", endReason: "host_disconnected" }, "Standup", "host lost connection"],
    ["ended at the limit", { phase: "ended", endReason: "time_limit" }, "Standup", "reached its time limit"],
    ["ended otherwise", { phase: "ended", endReason: "cut" }, "Standup", "The meeting has ended"],
    ["ended, no record", { phase: "ended", meeting: null }, "Meeting", "The meeting has ended"],
    ["denied", { phase: "denied", meeting: null }, "Meeting", "The host didn't let you in"],
    ["not found", { phase: "error", errorReason: "meeting_not_found" }, "Couldn't connect", "doesn't exist"],
    ["full", { phase: "error", errorReason: "meeting_full" }, "Couldn't connect", "This meeting is full"],
    ["other device", { phase: "error", errorReason: "meeting_other_device" }, "Couldn't connect", "another device"],
    ["unavailable", { phase: "error", errorReason: "meeting_unavailable" }, "Couldn't connect", "aren't available"],
    [
      "a raw failure",
      { phase: "error", error: "RpcError: boom", errorReason: "x" },
      "Couldn't connect",
      "RpcError: boom",
    ],
    ["no message at all", { phase: "error", error: null }, "Couldn't connect", "Something went wrong"],
  ] as [string, Partial<MeetingState>, string, string][])("%s", (_case, fields, title, message) => {
    open({ meeting: MEETING, ...fields });
    expect(text(".meeting-notice-title")).toContain(title);
    expect(text(".meeting-notice-text")).toContain(message);
    expect(document.querySelector(".meeting-spinner")).toBeNull();
    click(button("Close"));
    expect(events).toEqual(["dismiss", "close"]);
  });

  it.each([
    ["joining", "Connecting…", null],
    ["waiting", "Asked to join", "You'll enter as soon as the host admits you"],
  ] as const)("%s shows a spinner and cancels by leaving", (phase, title, message) => {
    open({ phase });
    expect(text(".meeting-notice-title")).toBe(title);
    expect(document.querySelector(".meeting-notice-text")?.textContent ?? null).toBe(message);
    one(".meeting-spinner");
    click(button("Cancel"));
    expect(events).toEqual(["leave", "close"]);
  });
});

describe("the meeting view", () => {
  it("alone: one column with the own tile, the elapsed time, a head count of 1 and the maximum", () => {
    open({ ...LIVE, localStream: streamOf(new FakeTrack("video", "my-cam")) });
    expect(one(".meeting-grid").style.gridTemplateColumns).toBe("repeat(1, minmax(0, 1fr))");
    expect(all(".meeting-tile")).toHaveLength(1);
    expect(text(".meeting-tile-name")).toBe("Me");
    expect(text(".meeting-title")).toBe("Standup");
    expect(text(".meeting-meta")).toBe("00:00 · Participants 1 / 10");
    expect(text(".meeting-code-chip")).toBe("K7H-M4X");
  });

  it("lays out two columns with rows sharing the height once others are in", () => {
    open({ ...LIVE, people: [person("p1", "Bert"), person("p2", "Cy")] });
    expect(one(".meeting-grid").style.gridTemplateColumns).toBe("repeat(2, minmax(0, 1fr))");
    expect(one(".meeting-grid").style.gridTemplateRows).toBe("repeat(2, minmax(0, 1fr))");
    expect(text(".meeting-meta")).toContain("Participants 3 / 10");
  });

  it("without a meeting record: no code chip, no maximum, the generic title", () => {
    open({ phase: "connecting" });
    expect(document.querySelector(".meeting-code-chip")).toBeNull();
    expect(text(".meeting-meta")).toBe("00:00 · Participants 1");
    expect(text(".meeting-title")).toBe("Meeting");
  });

  it("counts whole seconds from the start every second, past an hour as h:mm:ss", () => {
    vi.useFakeTimers({ now: Date.parse("2026-12-19T12:00:00Z"), toFake: ["Date", "setInterval", "clearInterval"] });
    open({ ...LIVE, startedAt: Date.now() - 3723_000 });
    expect(text(".meeting-meta")).toMatch(/^1:02:03 · /);
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(text(".meeting-meta")).toMatch(/^1:02:04 · /);
  });

  it("copies the display code and the link of the plain code, from the chip and the control", () => {
    open(LIVE);
    click(one(".meeting-code-chip"));
    expect(text(".meeting-code-chip")).toBe("Copied");
    click(control("Copy code"));
    const copied = `K7H-M4X\n${meetingLink("k7hm4x")}`;
    expect(vi.mocked(copyTextToClipboard).mock.calls).toEqual([[copied], [copied]]);
  });

  it("hands the controls to the manager; leaving closes the screen", () => {
    open({ ...LIVE, micOn: false });
    expect(control("Mic").className).toContain("off");
    expect(control("Camera").className).toContain("on");
    click(control("Mic"));
    click(control("Camera"));
    click(control("Leave"));
    expect(events).toEqual(["toggleMic", "toggleCam", "leave", "close"]);
  });
});

describe("admission", () => {
  const pending = [participant("g1", "Guest Gil", { guest: true }), participant("u2", "")];

  it("lists the waiting people for the host, each admitted or denied by id", () => {
    open({ ...LIVE, pending });
    const rows = all(".meeting-admission-row");
    expect(rows.map((row) => row.querySelector(".meeting-admission-initial")?.textContent)).toEqual(["G", "?"]);
    expect(rows[0].querySelector(".meeting-admission-name")?.textContent).toBe("Guest Gil (Guest)");
    expect(rows[0].textContent).toContain("wants to join");
    click(rows[0].querySelector(".meeting-admission-admit") as Element);
    click(rows[1].querySelector(".meeting-admission-deny") as Element);
    expect(events).toEqual(["admit:g1:true", "admit:u2:false"]);
  });

  it("shows nothing to someone who is not the host", () => {
    open({ ...LIVE, isHost: false, pending });
    expect(document.querySelector(".meeting-admission")).toBeNull();
  });
});

describe("tiles", () => {
  it("names guests, badges a muted microphone and lights the speaker's border", () => {
    open({
      ...LIVE,
      mySpeaking: true,
      people: [person("g", "Gil", { guest: true, micOn: false }), person("b", "Bert", { speaking: false })],
    });
    const tiles = all(".meeting-tile");
    expect(tiles.map((tile) => tile.querySelector(".meeting-tile-name")?.textContent)).toEqual([
      "Me",
      "Gil (Guest)",
      "Bert",
    ]);
    expect(tiles.map((tile) => tile.classList.contains("speaking"))).toEqual([true, false, false]);
    expect(tiles.map((tile) => tile.querySelector(".meeting-tile-mic-off") !== null)).toEqual([false, true, false]);
  });

  it.each([
    ["a live picture", new FakeTrack("video", "v"), true, true],
    ["the camera flag off", new FakeTrack("video", "v"), false, false],
    ["a muted picture", new FakeTrack("video", "v", true), true, false],
    ["an ended picture", Object.assign(new FakeTrack("video", "v"), { readyState: "ended" as const }), true, false],
  ])("a remote tile with %s", (_case, track, camOn, drawn) => {
    open({ ...LIVE, people: [person("b", "Bert", { camOn, stream: streamOf(track) })] });
    const tile = all(".meeting-tile")[1];
    expect(tile.querySelector("canvas") !== null).toBe(drawn);
    expect(tile.querySelector(".meeting-tile-avatar")?.textContent).toBe("B");
    expect(vi.mocked(attachVideo).mock.calls.map(([attached]) => attached)).toEqual(drawn ? [track] : []);
  });

  it("shows the picture once a remote camera's first packets unmute it", () => {
    const track = new FakeTrack("video", "v", true);
    open({ ...LIVE, people: [person("b", "Bert", { stream: streamOf(track) })] });
    expect(vi.mocked(attachVideo)).not.toHaveBeenCalled();
    act(() => track.setMuted(false));
    expect(vi.mocked(attachVideo).mock.calls.map(([attached]) => attached)).toEqual([track]);
  });

  it("shows a picture whose camera unmuted after the first render, before the screen listened", () => {
    const track = new FakeTrack("video", "v", true);
    const listen = track.addEventListener.bind(track);
    track.addEventListener = (type: string, listener: EventListener) => {
      track.muted = false;
      listen(type, listener);
    };
    open({ ...LIVE, people: [person("b", "Bert", { stream: streamOf(track) })] });
    expect(vi.mocked(attachVideo).mock.calls.map(([attached]) => attached)).toEqual([track]);
  });

  it("mirrors the own picture and reveals the canvas after its first frame", () => {
    const track = new FakeTrack("video", "mine");
    open({ ...LIVE, localStream: streamOf(track) });
    const [[attached, canvas, options]] = vi.mocked(attachVideo).mock.calls;
    expect(attached).toBe(track);
    expect(options?.mirrored).toBe(true);
    expect(canvas.classList.contains("shown")).toBe(false);
    one(".meeting-tile-avatar");
    act(() => options?.onFirstFrame?.());
    expect(canvas.classList.contains("shown")).toBe(true);
    expect(document.querySelector(".meeting-tile-avatar")).toBeNull();
  });

  it("plays remote sound on the chosen output, never the own", () => {
    const sinks: [string, string][] = [];
    vi.spyOn(HTMLMediaElement.prototype, "setSinkId").mockImplementation(function (this: HTMLMediaElement, id) {
      sinks.push([this.className, id]);
      return Promise.resolve();
    });
    const remote = streamOf(new FakeTrack("audio", "a"), new FakeTrack("video", "v"));
    const { publish } = open({
      ...LIVE,
      localStream: streamOf(new FakeTrack("audio", "my-mic")),
      people: [person("b", "Bert", { stream: remote }), person("c", "Cy", { stream: streamOf() })],
    });
    const sounds = all("audio");
    expect(sounds).toHaveLength(1);
    expect((sounds[0] as HTMLAudioElement).srcObject).toBe(remote);
    publish({ sinkId: "headset" });
    expect(sinks).toEqual([
      ["meeting-tile-sound", ""],
      ["meeting-tile-sound", "headset"],
    ]);
  });

  it("logs an output the element refuses and keeps playing", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(HTMLMediaElement.prototype, "setSinkId").mockRejectedValue(new DOMException("no", "NotFoundError"));
    open({ ...LIVE, people: [person("b", "Bert", { stream: streamOf(new FakeTrack("audio", "a")) })] });
    await flush();
    expect(warn).toHaveBeenCalledWith("[meeting] setSinkId failed", expect.any(DOMException));
    expect(one<HTMLAudioElement>("audio").srcObject).not.toBeNull();
  });
});

describe("minimising", () => {
  it("hides the overlay without unmounting it; the bar restores it and re-attaches every picture", () => {
    const mine = new FakeTrack("video", "mine");
    const bert = new FakeTrack("video", "bert");
    open({ ...LIVE, localStream: streamOf(mine), people: [person("b", "Bert", { stream: streamOf(bert) })] });
    expect(vi.mocked(attachVideo)).toHaveBeenCalledTimes(2);
    click(button("Minimize"));
    expect(one(".meeting-overlay").classList.contains("minimised")).toBe(true);
    expect(all(".meeting-tile")).toHaveLength(2);
    expect(text(".meeting-mini-title")).toBe("Standup");
    expect(text(".meeting-mini-meta")).toBe("00:00 · Participants 2");
    click(button("Back to meeting"));
    expect(document.querySelector(".meeting-mini-bar")).toBeNull();
    expect(one(".meeting-overlay").classList.contains("minimised")).toBe(false);
    expect(vi.mocked(attachVideo).mock.calls.map(([track]) => track)).toEqual([mine, bert, mine, bert]);
  });

  it("shows the notice at once when the meeting ends while minimised", () => {
    const { publish } = open(LIVE);
    click(button("Minimize"));
    publish({ phase: "ended", endReason: "host_left" });
    expect(one(".meeting-overlay").classList.contains("minimised")).toBe(false);
    expect(document.querySelector(".meeting-mini-bar")).toBeNull();
    expect(text(".meeting-notice-text")).toBe("The host ended the meeting");
  });
});

describe("the invite dialog", () => {
  async function openInvite(fields: Partial<MeetingState> = {}) {
    const fake = open({ ...LIVE, people: [person(BERT.id, "Bert")], ...fields });
    click(button("Invite"));
    await flush();
    return fake;
  }
  const rows = () => all(".meeting-invite .modal-user-item");
  const inviteButton = () => one<HTMLButtonElement>(".meeting-invite .modal-btn.primary");

  it("offers the contacts not in the meeting and closes once the invitation is sent", async () => {
    await openInvite();
    expect(rows().map((row) => row.querySelector(".modal-user-name")?.textContent)).toEqual(["Ann"]);
    expect(inviteButton().disabled).toBe(true);
    click(rows()[0]);
    expect(inviteButton().textContent).toBe("Invite (1)");
    click(inviteButton());
    await flush();
    expect(events).toEqual([`invite:${ANN.id}`]);
    expect(document.querySelector(".meeting-invite")).toBeNull();
  });

  it("stays open with the selection when the invitation fails, disabled while sending", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const fake = await openInvite();
    let refuse: (error: Error) => void = () => {};
    fake.answerInvites(() => new Promise((_resolve, reject) => (refuse = reject)));
    click(rows()[0]);
    click(inviteButton());
    expect(inviteButton().disabled).toBe(true);
    expect(rows()[0].hasAttribute("disabled")).toBe(true);
    refuse(new Error("nope"));
    await flush();
    one(".meeting-invite");
    expect(one(".meeting-invite .modal-member-chip").textContent).toContain("Ann");
    expect(inviteButton().disabled).toBe(false);
  });

  it.each([
    ["Escape", () => pressKey("Escape")],
    ["the close button", () => click(one(".meeting-invite .modal-close"))],
    ["the backdrop", () => mouseDown(one(".meeting-invite-overlay"))],
    ["cancel", () => click(one(".meeting-invite .modal-btn.cancel"))],
  ])("closes on %s", async (_case, close) => {
    await openInvite();
    close();
    expect(document.querySelector(".meeting-invite")).toBeNull();
    expect(events).toEqual([]);
  });
});

describe("the audio output control", () => {
  const outputs = ["default", "o2", "o3"].map((deviceId) => ({
    deviceId,
    kind: "audiooutput" as const,
    label: "",
    groupId: "",
  }));

  it("lists unlabelled outputs by number, marks the default until a choice, and stores a choice", async () => {
    vi.mocked(enumerateDevices).mockResolvedValue(outputs);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    open(LIVE);
    await flush();
    expect(control("Output 1")).toBeDefined();
    click(control("Output 1"));
    await flush();
    const rows = () => all(".meeting-output-row");
    expect(rows().map((row) => row.textContent)).toEqual(["Output 1✓", "Output 2", "Output 3"]);
    click(rows()[2]);
    expect(document.querySelector(".meeting-output-menu")).toBeNull();
    await flush();
    expect(events).toEqual(["sink:o3"]);
    expect(control("Output 3")).toBeDefined();
    vi.mocked(enumerateDevices).mockClear();
    act(() => {
      vi.advanceTimersByTime(400);
    });
    await flush();
    expect(vi.mocked(enumerateDevices)).toHaveBeenCalledTimes(1);
    click(control("Output 3"));
    await flush();
    expect(all(".meeting-output-row.selected").map((row) => row.textContent)).toEqual(["Output 3✓"]);
  });

  it.each([
    ["Escape", () => pressKey("Escape")],
    ["a press outside", () => mouseDown(one(".meeting-grid"))],
  ])("closes its menu on %s", async (_case, close) => {
    open(LIVE);
    click(control("Audio output"));
    await flush();
    one(".meeting-output-menu");
    close();
    expect(document.querySelector(".meeting-output-menu")).toBeNull();
  });

  it("logs a list that cannot be read and keeps its label", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.mocked(enumerateDevices).mockRejectedValue(new Error("no devices"));
    open(LIVE);
    await flush();
    expect(warn).toHaveBeenCalledWith("[meeting] audio outputs", expect.any(Error));
    expect(control("Audio output")).toBeDefined();
  });

  it("is not offered where media elements cannot choose an output", () => {
    const prototype = HTMLMediaElement.prototype as { setSinkId?: unknown };
    const original = prototype.setSinkId;
    prototype.setSinkId = undefined;
    try {
      open(LIVE);
      expect(all(".meeting-control-label").map((label) => label.textContent)).toEqual([
        "Mic",
        "Camera",
        "Copy code",
        "Leave",
      ]);
    } finally {
      prototype.setSinkId = original;
    }
  });
});

describe("the audio output control, where the shell's engine plays remote voices", () => {
  beforeEach(() => {
    // Inside the shell, with no WebRTC of the web view's own.
    window.__SHELL_INTERNALS__ = new FakeShell();
  });
  afterEach(() => {
    Reflect.deleteProperty(window, "__SHELL_INTERNALS__");
  });
  const labels = () => all(".meeting-control-label").map((label) => label.textContent);

  it("offers the engine's outputs, its default marked, and stores a choice", async () => {
    vi.mocked(listEngineOutputs).mockResolvedValue([
      { deviceId: "spk", label: "Speakers", isDefault: true },
      { deviceId: "usb", label: "USB headset", isDefault: false },
    ]);
    vi.mocked(enumerateDevices).mockClear();
    open(LIVE);
    await flush();
    click(control("Speakers"));
    await flush();
    const rows = () => all(".meeting-output-row");
    expect(rows().map((row) => row.textContent)).toEqual(["Speakers✓", "USB headset"]);
    click(rows()[1]);
    await flush();
    expect(events).toEqual(["sink:usb"]);
    expect(control("USB headset")).toBeDefined();
    expect(vi.mocked(enumerateDevices)).not.toHaveBeenCalled();
  });

  it("is not offered while the engine lists no output to play on", async () => {
    vi.mocked(listEngineOutputs).mockResolvedValue([]);
    open(LIVE);
    await flush();
    expect(labels()).toEqual(["Mic", "Camera", "Copy code", "Leave"]);
  });
});

describe("the screen wake lock", () => {
  function fakeWakeLock() {
    const sentinels: { released: boolean; release: () => Promise<void> }[] = [];
    const wakeLock = {
      request: vi.fn(() => {
        const sentinel = {
          released: false,
          release: vi.fn(() => {
            sentinel.released = true;
            return Promise.resolve();
          }),
        };
        sentinels.push(sentinel);
        return Promise.resolve(sentinel);
      }),
    };
    Object.defineProperty(navigator, "wakeLock", { value: wakeLock, configurable: true });
    return { wakeLock, sentinels };
  }

  afterEach(() => {
    Reflect.deleteProperty(navigator, "wakeLock");
  });

  it("is held while live, asked again when the page becomes visible, and let go after", async () => {
    const { wakeLock, sentinels } = fakeWakeLock();
    const { publish } = open({ ...LIVE, phase: "connecting" });
    expect(wakeLock.request).not.toHaveBeenCalled();
    publish({ phase: "live" });
    await flush();
    expect(wakeLock.request).toHaveBeenCalledWith("screen");
    act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await flush();
    expect(sentinels.map((sentinel) => sentinel.released)).toEqual([true, false]);
    publish({ phase: "ended" });
    expect(sentinels.map((sentinel) => sentinel.released)).toEqual([true, true]);
  });

  it("ignores a refused lock", async () => {
    const { wakeLock } = fakeWakeLock();
    wakeLock.request.mockRejectedValue(new DOMException("no", "NotAllowedError"));
    open(LIVE);
    await flush();
    expect(wakeLock.request).toHaveBeenCalledTimes(1);
    one(".meeting-grid");
  });
});
