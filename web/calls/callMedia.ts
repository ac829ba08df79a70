// Own microphone and camera for a call: a check that the devices exist at
// all, then the capture, with failures turned into the texts the user is
// shown.
import { i18n } from "../appearance/i18n";
import type { CallType } from "./callState";
import { enumerateDevices, getUserMedia, type CallStream } from "./rtc";

/** The machine lacks the device a call needs; the message is the text to show. */
export class DevicePrecheckError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "DevicePrecheckError";
  }
}

/** A capture failure the user is told about in words of their language. */
export class CallMediaError extends Error {
  constructor(message: string, cause: unknown) {
    super(message, { cause });
    this.name = "CallMediaError";
  }
}

async function checkDevices(callType: CallType): Promise<void> {
  let devices: { kind: string }[];
  try {
    devices = await enumerateDevices();
  } catch {
    // The capture itself says what is wrong, if anything.
    return;
  }
  if (!devices.some((device) => device.kind === "audioinput"))
    throw new DevicePrecheckError(i18n.t("call.noMicOnDevice"));
  if (callType === "video" && !devices.some((device) => device.kind === "videoinput"))
    throw new DevicePrecheckError(i18n.t("call.noCameraOnDevice"));
}

function failureName(error: unknown): string {
  if (typeof error === "object" && error !== null && "name" in error && typeof error.name === "string")
    return error.name;
  return "";
}

/** The text a capture failure is shown with; null for one that passes on unchanged. */
export function captureFailureKey(error: unknown, callType: CallType): string | null {
  switch (failureName(error)) {
    case "NotFoundError":
    case "DevicesNotFoundError":
      return callType === "video" ? "call.cameraMicNotFound" : "call.micNotFound";
    case "NotAllowedError":
    case "PermissionDeniedError":
      return "call.permissionDenied";
    case "NotReadableError":
      return "call.deviceInUse";
    default:
      return null;
  }
}

/** The stream a call of `callType` sends. */
export async function captureCallMedia(callType: CallType): Promise<CallStream> {
  await checkDevices(callType);
  try {
    return await getUserMedia({
      audio: true,
      video:
        callType === "video" ? { width: { ideal: 1280 }, height: { ideal: 720 }, frameRate: { ideal: 30 } } : false,
    });
  } catch (error) {
    const key = captureFailureKey(error, callType);
    if (key === null) throw error;
    throw new CallMediaError(i18n.t(key), error);
  }
}
