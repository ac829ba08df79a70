import { afterEach, beforeEach, describe, expect, it } from "vitest";

import type { DeviceEntry } from "../rtc";
import { FakeRtcEngine } from "../testing/fakeRtc";
import {
  audioOutputMode,
  listAudioOutputs,
  outputLabel,
  selectedOutput,
  sinkOutputsOf,
  systemOutputsOf,
  type AudioOutput,
} from "./audioOutput";
import { pageEngine } from "./meetingMedia";

describe("audioOutputMode", () => {
  const linux = { platform: "Linux x86_64" };
  it.each([
    ["a Mac inside the shell", { platform: "MacIntel", insideShell: true, elementsChooseOutput: false }, "system"],
    ["a Mac in a plain browser", { platform: "MacIntel", insideShell: false, elementsChooseOutput: true }, "sink"],
    ["Linux inside the shell, its engine playing", { ...linux, insideShell: true, enginePlays: true }, "engine"],
    [
      "Linux inside the shell, its engine playing, elements able to choose",
      { ...linux, insideShell: true, elementsChooseOutput: true, enginePlays: true },
      "engine",
    ],
    ["Linux inside the shell, the engine not playing", { ...linux, insideShell: true }, "none"],
    ["Chromium on Linux", { ...linux, insideShell: false, elementsChooseOutput: true }, "sink"],
  ] as const)("%s: %s", (_case, environment, mode) => {
    expect(audioOutputMode({ elementsChooseOutput: false, enginePlays: false, ...environment })).toBe(mode);
  });
});

describe("the engine's outputs", () => {
  let engine: FakeRtcEngine;
  let uninstall: () => void;
  beforeEach(() => {
    engine = new FakeRtcEngine();
    engine.devices = [
      { deviceId: "spk", kind: "audiooutput", label: "Speakers", groupId: "" },
      { deviceId: "mic", kind: "audioinput", label: "Microphone", groupId: "" },
      { deviceId: "usb", kind: "audiooutput", label: "", groupId: "" },
    ];
    uninstall = engine.install();
  });
  afterEach(() => uninstall());

  it("lists what the engine plays on, and marks its default until a choice is made", async () => {
    const outputs = await listAudioOutputs("engine");
    expect(outputs).toEqual([
      { id: "spk", name: "Speakers", isDefault: true },
      { id: "usb", name: "Output 2", isDefault: false },
    ]);
    expect(selectedOutput("engine", outputs, "")?.id).toBe("spk");
    expect(selectedOutput("engine", outputs, "usb")?.id).toBe("usb");
  });

  it("takes a meeting connection's choice to the engine, for that connection", async () => {
    const peer = pageEngine.createPeer({ iceServers: [], bundlePolicy: "max-bundle" });
    await peer.setOutput?.("usb");
    expect(engine.latest.playbackDevice).toBe("usb");
    await peer.setOutput?.("");
    expect(engine.latest.playbackDevice).toBe("");
    peer.close();
  });
});

const output = (deviceId: string, label = "", kind: DeviceEntry["kind"] = "audiooutput"): DeviceEntry => ({
  deviceId,
  kind,
  label,
  groupId: "",
});

describe("sinkOutputsOf", () => {
  it("numbers unlabelled outputs among the outputs only and marks the one named default", () => {
    const devices = [output("mic", "", "audioinput"), output("default"), output("a1"), output("a2", "Headset")];
    expect(sinkOutputsOf(devices)).toEqual([
      { id: "default", name: "Output 1", isDefault: true },
      { id: "a1", name: "Output 2", isDefault: false },
      { id: "a2", name: "Headset", isDefault: false },
    ]);
  });
});

describe("systemOutputsOf", () => {
  it("maps the shell's devices, ids as text, and leaves out malformed entries", () => {
    const answer = [
      { id: 7, name: "Speakers", is_default: true },
      { id: "x", name: "Bad" },
      null,
      { id: 9, name: "USB" },
    ];
    expect(systemOutputsOf(answer)).toEqual([
      { id: "7", name: "Speakers", isDefault: true },
      { id: "9", name: "USB", isDefault: false },
    ]);
  });

  it("refuses an answer that is not a list", () => {
    expect(() => systemOutputsOf({ devices: [] })).toThrow(/audio_output_devices/);
  });
});

describe("outputLabel", () => {
  const outputs: AudioOutput[] = [
    { id: "default", name: "System default", isDefault: true },
    { id: "hs", name: "Headset", isDefault: false },
  ];
  const noDefault: AudioOutput[] = [{ id: "hs", name: "Headset", isDefault: false }];
  it.each([
    ["sink, nothing chosen", "sink", outputs, "", "System default"],
    ["sink, a choice", "sink", outputs, "hs", "Headset"],
    ["sink, a choice that went away", "sink", outputs, "gone", "System default"],
    ["sink, no default entry", "sink", noDefault, "", ""],
    ["system: the default device", "system", outputs, "hs", "System default"],
    ["system without a default", "system", noDefault, "", ""],
  ] as const)("%s", (_case, mode, list, sinkId, label) => {
    expect(outputLabel(mode, list, sinkId)).toBe(label);
  });
});
