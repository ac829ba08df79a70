// Permission to show desktop notifications: the native command first; where
// this platform has none, the shell's notification extension. A yes is kept
// for the page's life, a no is asked again next time.
import { invoke } from "../../shell/core";
import { isPermissionGranted, requestPermission } from "../../shell/notification";
import { isUnsupportedError } from "./errors";

export class NotificationPermission {
  private granted = false;

  async ensure(): Promise<boolean> {
    if (this.granted) return true;
    let answer: unknown;
    try {
      answer = await invoke("native_notify_permission");
    } catch (error) {
      if (isUnsupportedError(error)) return this.askExtension();
      console.warn("[Notify] native permission failed:", error);
      return false;
    }
    this.granted = answer === true;
    console.info("[Notify] permission granted (native):", this.granted);
    return this.granted;
  }

  private async askExtension(): Promise<boolean> {
    try {
      // The desktop decides by whether a notification service runs; the
      // request is asked only when that first answer is no.
      const granted = (await isPermissionGranted()) || (await requestPermission()) === "granted";
      this.granted = granted;
      console.info("[Notify] permission granted:", granted);
      return granted;
    } catch (error) {
      console.warn("[Notify] permission check failed:", error);
      return false;
    }
  }
}
