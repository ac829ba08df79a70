import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { jwtPayload, postForm, SCOPE } from "./testing/browser.ts";

interface DeviceStart {
  device_code: string;
  user_code: string;
  interval: number;
  expires_in: number;
}

async function startDevice(standins: Standins): Promise<DeviceStart> {
  const response = await postForm(`${standins.urls.auth}device_authorization`, {
    client_id: "halvoren-desktop",
    scope: SCOPE,
    device_name: "Halvoren Desktop (Linux)",
  });
  expect(response.status).toBe(200);
  return (await response.json()) as DeviceStart;
}

async function poll(
  standins: Standins,
  deviceCode: string,
): Promise<{ status: number; body: Record<string, unknown> }> {
  const response = await postForm(`${standins.urls.auth}oauth/token`, {
    grant_type: "urn:ietf:params:oauth:grant-type:device_code",
    device_code: deviceCode,
    client_id: "halvoren-desktop",
  });
  return { status: response.status, body: (await response.json()) as Record<string, unknown> };
}

function control(standins: Standins, path: string, body: unknown): Promise<Response> {
  return fetch(`${standins.urls.control}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
}

describe("device sign-in", () => {
  let standins: Standins;
  beforeAll(async () => {
    standins = await startStandins({ devicePollInterval: 5 });
  });
  afterAll(() => standins.stop());

  it("announces a user code, the polling interval and the lifetime", async () => {
    const start = await startDevice(standins);
    expect(start.user_code).toMatch(/^[A-Z]{4}-[A-Z]{4}$/);
    expect(start.interval).toBe(5);
    expect(start.expires_in).toBe(600);
  });

  it("lists the user codes it handed out, newest last, through the control API", async () => {
    const first = await startDevice(standins);
    const second = await startDevice(standins);
    const listed = (await (await fetch(`${standins.urls.control}/device/codes`)).json()) as { user_codes: string[] };
    expect(listed.user_codes.slice(-2)).toEqual([first.user_code, second.user_code]);
  });

  it("answers a poll that comes too soon with slow_down, growing the interval", async () => {
    const { device_code: code } = await startDevice(standins);
    expect((await poll(standins, code)).body.error).toBe("authorization_pending");
    const tooSoon = await poll(standins, code);
    expect(tooSoon).toMatchObject({ status: 400, body: { error: "slow_down" } });
    expect(String(tooSoon.body.error_description)).toContain("10 s");
    expect((await poll(standins, code)).body.error_description).toContain("15 s");
  });

  it.each([
    ["approved for the sign-in user", (code: string) => standins.control.approveDevice(code), 200, SEED.users.alice],
    [
      "approved for another user through the control server",
      async (code: string) => {
        expect((await control(standins, "/device/approve", { user_code: code, user_id: SEED.users.bob })).status).toBe(
          200,
        );
      },
      200,
      SEED.users.bob,
    ],
    ["denied", (code: string) => standins.control.denyDevice(code), 400, null],
  ] as const)("a code %s ends the polling", async (_name, answer, status, userId) => {
    const start = await startDevice(standins);
    expect((await poll(standins, start.device_code)).body.error).toBe("authorization_pending");
    await answer(start.user_code.toLowerCase());
    const result = await poll(standins, start.device_code);
    expect(result.status).toBe(status);
    if (userId === null) {
      expect(result.body.error).toBe("access_denied");
      return;
    }
    const accessToken = String(result.body.access_token);
    expect(jwtPayload(accessToken).sub).toBe(userId);
    expect(result.body.refresh_token).toEqual(expect.any(String));
    const me = await fetch(`${standins.urls.api}/api/v1/users/me`, {
      headers: { Authorization: `Bearer ${accessToken}` },
    });
    expect(((await me.json()) as { id: string }).id).toBe(userId);
    // A device code is spent once.
    expect((await poll(standins, start.device_code)).body.error).toBe("invalid_grant");
  });

  it.each([
    ["answered twice", async (code: string) => standins.control.approveDevice(code), 409],
    ["unknown", () => Promise.resolve(), 404],
  ])("refuses to approve a code that is %s", async (_name, before, status) => {
    const code = status === 404 ? "BCDF-GHJK" : (await startDevice(standins)).user_code;
    await before(code);
    expect((await control(standins, "/device/approve", { user_code: code })).status).toBe(status);
  });
});

describe("device code expiry", () => {
  let standins: Standins;
  beforeAll(async () => {
    standins = await startStandins({ deviceCodeTtl: 1, devicePollInterval: 0 });
  });
  afterAll(() => standins.stop());

  it("answers expired_token after the lifetime, and the code can no longer be approved", async () => {
    const start = await startDevice(standins);
    expect(start.expires_in).toBe(1);
    await new Promise((resolve) => setTimeout(resolve, 1100));
    expect(await poll(standins, start.device_code)).toMatchObject({ status: 400, body: { error: "expired_token" } });
    expect((await control(standins, "/device/approve", { user_code: start.user_code })).status).toBe(410);
  });
});
