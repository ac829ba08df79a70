// Whether the composer offers the microphone and the camera: read again on
// every device change, the newest reading winning over a slow older one.
import { afterEach, describe, expect, it, vi } from "vitest";

import { watchMediaPresence, type DeviceList, type MediaPresence } from "./mediaPresence";

function deviceList() {
  const answers: { resolve: (list: MediaDeviceInfo[]) => void; reject: (error: Error) => void }[] = [];
  let onChange: (() => void) | null = null;
  const devices = {
    enumerateDevices: () =>
      new Promise<MediaDeviceInfo[]>((resolve, reject) => {
        answers.push({ resolve, reject });
      }),
    addEventListener: (_type: string, listener: () => void) => (onChange = listener),
    removeEventListener: () => (onChange = null),
  } as unknown as DeviceList;
  const kinds = (...list: string[]) => list.map((kind) => ({ kind }) as MediaDeviceInfo);
  return { devices, answers, kinds, change: () => onChange?.() };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the microphone and camera presence", () => {
  afterEach(() => vi.restoreAllMocks());

  it("follows device changes, and a slow older answer never undoes a newer one", async () => {
    const { devices, answers, kinds, change } = deviceList();
    const seen: MediaPresence[] = [];
    const stop = watchMediaPresence(devices, (presence) => seen.push(presence));
    answers[0]?.resolve(kinds("audioinput", "audiooutput"));
    await settle();
    change();
    change();
    answers[2]?.resolve(kinds("audioinput", "videoinput"));
    answers[1]?.resolve(kinds());
    await settle();
    expect(seen).toEqual([
      { hasMicrophone: true, hasCamera: false },
      { hasMicrophone: true, hasCamera: true },
    ]);
    stop();
    change();
    expect(answers).toHaveLength(3);
  });

  it("a list that cannot be read means neither", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { devices, answers } = deviceList();
    const seen: MediaPresence[] = [];
    watchMediaPresence(devices, (presence) => seen.push(presence));
    answers[0]?.reject(new Error("not allowed"));
    await settle();
    expect(seen).toEqual([{ hasMicrophone: false, hasCamera: false }]);
  });
});
