// Where remote voices of a meeting play. "sink": each remote tile's media
// element is told the chosen device; "system": the shell switches the
// system's default output (only on a Mac host); "engine": the shell's
// real-time engine, which plays remote voices itself where the web view
// has no WebRTC, is told the chosen device; "none": no choice offered.
import { invoke, isRecord } from "../../shell/core";
import {
  enumerateDevices,
  hasNativePeerConnection,
  listEngineOutputs,
  type AudioOutputDevice,
  type DeviceEntry,
} from "../rtc";

export type AudioOutputMode = "system" | "sink" | "engine" | "none";

export interface AudioOutput {
  id: string;
  name: string;
  isDefault: boolean;
}

/** What the mode rule looks at; the page's own by default. */
export interface OutputEnvironment {
  platform: string;
  insideShell: boolean;
  elementsChooseOutput: boolean;
  /** Remote voices play through the shell's engine (the web view has no WebRTC of its own). */
  enginePlays: boolean;
}

export function pageOutputEnvironment(): OutputEnvironment {
  return {
    platform: typeof navigator === "undefined" ? "" : navigator.platform,
    insideShell: typeof window !== "undefined" && window.__SHELL_INTERNALS__ !== undefined,
    elementsChooseOutput:
      typeof HTMLMediaElement !== "undefined" && typeof HTMLMediaElement.prototype.setSinkId === "function",
    enginePlays:
      typeof window !== "undefined" && window.__SHELL_INTERNALS__ !== undefined && !hasNativePeerConnection(),
  };
}

export function audioOutputMode(environment: OutputEnvironment = pageOutputEnvironment()): AudioOutputMode {
  if (environment.platform.includes("Mac") && environment.insideShell) return "system";
  // The engine plays what the tiles' elements would: telling the elements would change nothing.
  if (environment.enginePlays) return "engine";
  return environment.elementsChooseOutput ? "sink" : "none";
}

/** The sink-mode list: the media devices' outputs, in their order, unlabelled ones numbered. */
export function sinkOutputsOf(devices: readonly DeviceEntry[]): AudioOutput[] {
  return devices
    .filter((device) => device.kind === "audiooutput")
    .map((device, index) => ({
      id: device.deviceId,
      name: device.label !== "" ? device.label : `Output ${index + 1}`,
      isDefault: device.deviceId === "default",
    }));
}

/** The engine's outputs, unlabelled ones numbered. */
export function engineOutputsOf(devices: readonly AudioOutputDevice[]): AudioOutput[] {
  return devices.map((device, index) => ({
    id: device.deviceId,
    name: device.label !== "" ? device.label : `Output ${index + 1}`,
    isDefault: device.isDefault,
  }));
}

/** The shell's `audio_output_devices` answer; entries of another shape are left out. */
export function systemOutputsOf(answer: unknown): AudioOutput[] {
  if (!Array.isArray(answer)) throw new Error(`audio_output_devices answered ${JSON.stringify(answer)}`);
  const entries: readonly unknown[] = answer;
  return entries.flatMap((entry) =>
    isRecord(entry) && typeof entry.id === "number" && typeof entry.name === "string"
      ? [{ id: String(entry.id), name: entry.name, isDefault: entry.is_default === true }]
      : [],
  );
}

export async function listAudioOutputs(mode: AudioOutputMode): Promise<AudioOutput[]> {
  if (mode === "sink") return sinkOutputsOf(await enumerateDevices());
  if (mode === "system") return systemOutputsOf(await invoke("audio_output_devices"));
  if (mode === "engine") return engineOutputsOf(await listEngineOutputs());
  return [];
}

export async function setSystemAudioOutput(id: string): Promise<void> {
  await invoke("set_audio_output_device", { id: Number(id) });
}

/**
 * The entry shown as chosen: the system's default; in sink mode the stored
 * choice ("default" when none); in engine mode the stored choice, or the
 * default output while there is none.
 */
export function selectedOutput(
  mode: AudioOutputMode,
  outputs: readonly AudioOutput[],
  sinkId: string,
): AudioOutput | undefined {
  if (mode === "system" || (mode === "engine" && sinkId === "")) return outputs.find((output) => output.isDefault);
  const wanted = sinkId === "" ? "default" : sinkId;
  return outputs.find((output) => output.id === wanted);
}

/** The control's label after a refresh; "" lets the control show its generic text. */
export function outputLabel(mode: AudioOutputMode, outputs: readonly AudioOutput[], sinkId: string): string {
  const chosen = selectedOutput(mode, outputs, sinkId);
  if (chosen !== undefined) return chosen.name;
  if (mode === "system") return "";
  return outputs.find((output) => output.isDefault)?.name ?? "";
}
