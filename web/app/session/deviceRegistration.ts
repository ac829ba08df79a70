// This installation as a device of the user's account, registered once per
// page. The flag lives in this module for the page's life: signing out and
// in again does not register again.
import { currentLanguage } from "../../appearance/language";
import { readId } from "../../server/jsonRead";
import { getDeviceId, setDeviceId } from "../../server/tokens";
import type { AppContext } from "../appContext";

let registered = false;
let running: Promise<void> | null = null;

/** Test seam: a fresh page. */
export function resetDeviceRegistrationForTests(): void {
  registered = false;
  running = null;
}

/** How long the reconnect after a registration waits for answers already under way. */
export const RECONNECT_WAIT_MS = 5000;

/**
 * A stored device gets the current language (not awaited); otherwise the
 * device is registered and the socket reconnects so that its address
 * carries the new id. Fails when not connected or when the server refuses.
 */
export async function ensureDeviceRegistered(app: AppContext): Promise<void> {
  const client = app.services.realtime;
  try {
    if (!client.isConnected) throw new Error("Not connected");
    const locale = currentLanguage();
    const stored = getDeviceId();
    if (stored !== null) {
      client.rpc("updateDevice", { device_id: stored, locale }).catch(() => {});
      return;
    }
    const answer = await client.rpc("registerDevice", {
      platform: "web",
      push_token: `desktop_${crypto.randomUUID()}`,
      locale,
    });
    const id = readId(answer.id);
    if (id === null) return;
    setDeviceId(id);
    // The other connected steps' requests are still out on this socket; a
    // reconnect now would send them again, and some must not run twice.
    await client.whenSentAnswered(RECONNECT_WAIT_MS);
    if (client.isConnected) client.reconnect();
  } catch (error) {
    if (!(error instanceof Error && error.message === "Disconnected"))
      console.error("[Device] Failed to register device:", error);
    throw error;
  }
}

/** The connected step: once per page; a failure is tried again at the next "connected". */
export async function registerDeviceOnce(app: AppContext): Promise<void> {
  if (registered) return;
  if (running !== null) return running;
  const attempt = ensureDeviceRegistered(app)
    .then(() => {
      registered = true;
    })
    .catch(() => {})
    .finally(() => {
      running = null;
    });
  running = attempt;
  return attempt;
}
