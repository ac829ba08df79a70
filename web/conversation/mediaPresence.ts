// Whether a microphone and a camera exist: read from the device list when
// the view opens and again whenever a device comes or goes. The newest
// reading wins, so a slow answer from before a change never undoes it.
export interface MediaPresence {
  hasMicrophone: boolean;
  hasCamera: boolean;
}

export const NO_MEDIA: MediaPresence = { hasMicrophone: false, hasCamera: false };

export function presenceOf(devices: readonly Pick<MediaDeviceInfo, "kind">[]): MediaPresence {
  return {
    hasMicrophone: devices.some((device) => device.kind === "audioinput"),
    hasCamera: devices.some((device) => device.kind === "videoinput"),
  };
}

export type DeviceList = Pick<MediaDevices, "enumerateDevices" | "addEventListener" | "removeEventListener">;

/** Calls `onChange` with each reading; a list that cannot be read means neither. Returns the stop. */
export function watchMediaPresence(
  devices: DeviceList | undefined,
  onChange: (presence: MediaPresence) => void,
): () => void {
  if (devices === undefined) {
    onChange(NO_MEDIA);
    return () => {};
  }
  let reading = 0;
  let stopped = false;
  const read = () => {
    reading += 1;
    const mine = reading;
    devices.enumerateDevices().then(
      (list) => {
        if (!stopped && mine === reading) onChange(presenceOf(list));
      },
      (error: unknown) => {
        console.warn("[Media] the device list could not be read:", error);
        if (!stopped && mine === reading) onChange(NO_MEDIA);
      },
    );
  };
  devices.addEventListener("devicechange", read);
  read();
  return () => {
    stopped = true;
    devices.removeEventListener("devicechange", read);
  };
}
