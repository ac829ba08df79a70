// Signing in with the phone: the OAuth 2.0 device authorization grant
// (RFC 8628). The desktop shows the grant's user code as a QR code, the
// signed-in mobile app approves it, and meanwhile the desktop polls the auth
// server at the pace the server asks for.
import QRCode from "qrcode";
import { fetchLoginUser, loginErrorFrom, LoginError } from "./browserLogin";
import { normalizeLoginResult, type LoginResult } from "./records";
import { formInit } from "./rest";
import { serverConfig, webSiteUrl } from "./serverConfig";
import { timedAuthFetch } from "./tokens";

export const DEVICE_GRANT_TYPE = "urn:ietf:params:oauth:grant-type:device_code";
export const DEVICE_SCOPE = "openid profile email offline_access";
/** Seconds between polls when the server names no interval. */
export const DEFAULT_POLL_INTERVAL_S = 5;
/** What one "slow_down" adds to the interval, for the rest of that code. */
export const SLOW_DOWN_STEP_S = 5;
/**
 * Seconds before the next try when a grant could not be started: doubling
 * from 1 s up to a cap, so a server that comes up later (the local run
 * starts both at once) gives a code without the screen being shown anew.
 */
export const START_RETRY_FIRST_S = 1;
export const START_RETRY_CAP_S = 30;
/**
 * Poll errors after which this device code can never be approved any more;
 * polling it on would only ask about a dead code until it expires.
 */
export const FINAL_POLL_ERRORS: ReadonlySet<string> = new Set(["expired_token", "access_denied", "invalid_grant"]);

/** The public web site's page a user code is approved on; the code follows. */
export const DEVICE_LOGIN_URL_BASE = `${webSiteUrl()}/d/`;

export interface DeviceLogin {
  deviceCode: string;
  userCode: string;
  qrUrl: string;
  /** Milliseconds since the Unix epoch. */
  expiresAt: number;
  /** Seconds between polls; at least 1. */
  interval: number;
}

export type DevicePollResult =
  | { status: "done"; result: LoginResult }
  | { status: "pending" }
  | { status: "slow_down" }
  | { status: "expired" }
  | { status: "denied" };

/** The name the phone shows for this desktop. */
export function deviceDisplayName(
  userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent,
): string {
  const platform = /windows/i.test(userAgent)
    ? "Windows"
    : /mac/i.test(userAgent)
      ? "macOS"
      : /linux/i.test(userAgent)
        ? "Linux"
        : null;
  return platform === null ? "Halvoren Desktop" : `Halvoren Desktop (${platform})`;
}

function readObject(raw: unknown): Record<string, unknown> {
  return typeof raw === "object" && raw !== null && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
}

async function readJsonObject(response: Response): Promise<Record<string, unknown>> {
  try {
    return readObject(await response.json());
  } catch {
    return {};
  }
}

function pollInterval(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return DEFAULT_POLL_INTERVAL_S;
  return Math.max(1, value);
}

/** Starts a device grant. */
export async function startDeviceLogin(nowMs: () => number = Date.now): Promise<DeviceLogin> {
  const response = await timedAuthFetch(
    `${serverConfig.authUrl}device_authorization`,
    formInit({ client_id: serverConfig.oauthClientId, scope: DEVICE_SCOPE, device_name: deviceDisplayName() }),
  );
  const failed = `QR 로그인 시작 실패 (${response.status})`;
  if (!response.ok) throw await loginErrorFrom(response, "device_start_failed", failed);
  const body = await readJsonObject(response);
  const { device_code: deviceCode, user_code: userCode, expires_in: expiresIn } = body;
  if (typeof deviceCode !== "string" || deviceCode === "" || typeof userCode !== "string" || userCode === "") {
    throw new LoginError("device_start_failed", failed);
  }
  if (typeof expiresIn !== "number" || !Number.isFinite(expiresIn)) throw new LoginError("device_start_failed", failed);
  return {
    deviceCode,
    userCode,
    qrUrl: DEVICE_LOGIN_URL_BASE + encodeURIComponent(userCode),
    expiresAt: nowMs() + expiresIn * 1000,
    interval: pollInterval(body.interval),
  };
}

const WAITING_ANSWERS: Readonly<Record<string, DevicePollResult>> = {
  authorization_pending: { status: "pending" },
  slow_down: { status: "slow_down" },
  expired_token: { status: "expired" },
  access_denied: { status: "denied" },
};

/** Asks once whether the phone has approved the grant. */
export async function pollDeviceLogin(deviceCode: string): Promise<DevicePollResult> {
  const response = await timedAuthFetch(
    `${serverConfig.authUrl}oauth/token`,
    formInit({ grant_type: DEVICE_GRANT_TYPE, device_code: deviceCode, client_id: serverConfig.oauthClientId }),
  );
  const failed = `QR 로그인 실패 (${response.status})`;
  const body = await readJsonObject(response);
  if (response.ok) {
    const tokens = normalizeLoginResult(body);
    if (tokens === null) throw new LoginError("device_poll_failed", failed);
    return { status: "done", result: await fetchLoginUser(tokens) };
  }
  const error = typeof body.error === "string" && body.error !== "" ? body.error : null;
  const waiting = error === null ? undefined : WAITING_ANSWERS[error];
  if (waiting !== undefined) return waiting;
  const description =
    typeof body.error_description === "string" && body.error_description !== "" ? body.error_description : null;
  throw new LoginError(error ?? "device_poll_failed", description ?? failed);
}

/**
 * The QR code image of `text` as a data URL. Drawn as SVG: an image of
 * squares needs no canvas, nor a PNG encoded here and decoded again by the
 * engine, both of which cost the sign-in screen memory.
 */
export async function qrImageDataUrl(text: string): Promise<string> {
  const svg = await QRCode.toString(text, { type: "svg", margin: 1, width: 220, errorCorrectionLevel: "M" });
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

// ---------------------------------------------------------------------------
// The QR panel's run

export type QrPanelState =
  | { kind: "loading" }
  | { kind: "ready"; image: string }
  | { kind: "approved" }
  | { kind: "expired" }
  | { kind: "denied" }
  | { kind: "unavailable" };

export interface QrPanelOptions {
  onState(state: QrPanelState): void;
  /** Called once when the phone approved; stores the session and hands the user on. */
  onApproved(result: LoginResult): Promise<void> | void;
  /** The clock (tests). */
  now?: () => number;
  /** Draws the QR code (tests); `qrImageDataUrl` unless given. */
  renderQr?: (text: string) => Promise<string>;
}

/** The wait before start attempt `attempt` + 1 (0 = after the first failure). */
export function startRetryDelay(attempt: number): number {
  return Math.min(START_RETRY_CAP_S, START_RETRY_FIRST_S * 2 ** Math.min(attempt, 16));
}

/**
 * One run of the QR panel: start a grant (trying again with back-off while
 * that fails), show its code, poll until it ends. The answered function
 * cancels the run, its pending timer included; nothing is reported after
 * that.
 */
export function runQrPanel(options: QrPanelOptions): () => void {
  const now = options.now ?? Date.now;
  const renderQr = options.renderQr ?? qrImageDataUrl;
  let gone = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const report = (state: QrPanelState): void => {
    if (!gone) options.onState(state);
  };

  const wait = (seconds: number): Promise<void> =>
    new Promise((resolve) => {
      timer = setTimeout(resolve, seconds * 1000);
    });

  const pollUntilDone = async (login: DeviceLogin): Promise<void> => {
    let interval = login.interval;
    for (;;) {
      await wait(interval);
      if (gone) return;
      if (now() > login.expiresAt) return report({ kind: "expired" });
      let answer: DevicePollResult;
      try {
        answer = await pollDeviceLogin(login.deviceCode);
      } catch (error) {
        if (gone) return;
        console.warn("device login poll error:", error);
        if (error instanceof LoginError && FINAL_POLL_ERRORS.has(error.code)) return report({ kind: "expired" });
        continue;
      }
      if (gone) return;
      switch (answer.status) {
        case "pending":
          break;
        case "slow_down":
          interval += SLOW_DOWN_STEP_S;
          break;
        case "expired":
          return report({ kind: "expired" });
        case "denied":
          return report({ kind: "denied" });
        case "done":
          report({ kind: "approved" });
          gone = true;
          await options.onApproved(answer.result);
          return;
      }
    }
  };

  const startGrant = async (): Promise<{ login: DeviceLogin; image: string } | null> => {
    for (let attempt = 0; ; attempt++) {
      try {
        const login = await startDeviceLogin(now);
        const image = await renderQr(login.qrUrl);
        return gone ? null : { login, image };
      } catch (error) {
        if (gone) return null;
        console.warn("device login unavailable:", error);
        // Shown once; the tries after it change nothing on screen until one works.
        if (attempt === 0) report({ kind: "unavailable" });
        await wait(startRetryDelay(attempt));
        if (gone) return null;
      }
    }
  };

  const run = async (): Promise<void> => {
    report({ kind: "loading" });
    const started = await startGrant();
    if (started === null) return;
    report({ kind: "ready", image: started.image });
    await pollUntilDone(started.login);
  };

  void run().catch((error: unknown) => {
    console.warn("device login stopped:", error);
  });

  return () => {
    gone = true;
    clearTimeout(timer);
  };
}
