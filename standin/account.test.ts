import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { signIn } from "./testing/browser.ts";
import { accessTokenFor, connectAs } from "./testing/session.ts";
import { socketUrl, TestSocket } from "./testing/socketClient.ts";
import { accountOf, SEED_PASSWORD } from "./world/account.ts";
import { safetyOf } from "./world/safety.ts";
import { PERSONAL_TENANT_ID, type UploadTicket } from "./records.ts";
import { FONT_FIXTURES } from "./storage/fontFixtures.ts";

const { alice, bob, carol } = SEED.users;
let standins: Standins;
const opened: TestSocket[] = [];

beforeAll(async () => {
  standins = await startStandins();
});
afterAll(async () => {
  for (const socket of opened) socket.close();
  await standins.stop();
});

async function open(userId: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  opened.push(socket);
  return socket;
}

/** A fresh account, so that a test may change or delete it without touching the seed. */
function addAccount(hasPassword: boolean): string {
  const id = randomUUID();
  const name = `user${id.slice(0, 8)}`;
  standins.world.addUser({
    id,
    email: `${name}@example.test`,
    nickname: name,
    username: name,
    has_password: hasPassword,
  });
  return id;
}

async function control(method: "GET" | "POST", path: string, body?: unknown): Promise<Response> {
  return fetch(`${standins.urls.control}${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
}

describe("changing the password", () => {
  it.each([
    [
      "a wrong current password",
      { current_password: "not-it-at-all", new_password: "fresh-pass-981" },
      "password_incorrect",
    ],
    ["no current password", { new_password: "fresh-pass-981" }, "password_incorrect"],
    ["a password under 8 characters", { current_password: SEED_PASSWORD, new_password: "short7!" }, "weak_password"],
    ["only spaces", { current_password: SEED_PASSWORD, new_password: "          " }, "weak_password"],
    ["a common password", { current_password: SEED_PASSWORD, new_password: "Password123" }, "password_too_common"],
    ["the e-mail", { current_password: SEED_PASSWORD, new_password: "Bob@Example.test" }, "password_same_as_account"],
  ])("refuses %s with its reason", async (_case, params, reason) => {
    const socket = await open(bob);
    await expect(socket.request("changePassword", params)).rejects.toMatchObject({ body: { code: 400, reason } });
  });

  it("takes a new password, after which only the new one is current", async () => {
    const id = addAccount(true);
    const socket = await open(id);
    await socket.request("changePassword", { current_password: SEED_PASSWORD, new_password: "tide-anchor-77" });
    await expect(
      socket.request("changePassword", { current_password: SEED_PASSWORD, new_password: "another-one-55" }),
    ).rejects.toMatchObject({ body: { reason: "password_incorrect" } });
    await socket.request("changePassword", { current_password: "tide-anchor-77", new_password: "another-one-55" });
  });

  it("sets a first password without asking a current one and tells the account it has one now", async () => {
    const id = addAccount(false);
    const socket = await open(id);
    await socket.request("changePassword", { current_password: "ignored", new_password: "first-pass-123" });
    expect(standins.world.users.get(id)?.has_password).toBe(true);
    expect((await socket.push("user.updated")).payload).toMatchObject({ user: { id, has_password: true } });
    // From now on the current password is asked.
    await expect(socket.request("changePassword", { new_password: "second-pass-456" })).rejects.toMatchObject({
      body: { reason: "password_incorrect" },
    });
  });
});

describe("the reset mail", () => {
  it("sends one, refuses a repeat within a minute, and counts per account", async () => {
    const first = await open(addAccount(true));
    const second = await open(addAccount(true));
    await first.request("requestPasswordReset");
    await expect(first.request("requestPasswordReset")).rejects.toMatchObject({
      body: { code: 429, reason: "rate_limited" },
    });
    await second.request("requestPasswordReset");
    expect(accountOf(standins.world).resetMails.length).toBe(2);
  });
});

describe("deleting the account", () => {
  it.each([
    ["without the password", {}, "password_required"],
    ["with a wrong password", { password: "not-the-password" }, "password_incorrect"],
    ["with an unknown reason", { password: SEED_PASSWORD, reason: "bored" }, "invalid_params"],
    [
      "with a reason text over 500 characters",
      { password: SEED_PASSWORD, reason_text: "x".repeat(501) },
      "invalid_params",
    ],
  ])("refuses %s and keeps the account", async (_case, params, reason) => {
    const id = addAccount(true);
    const socket = await open(id);
    await expect(socket.request("deleteAccount", params)).rejects.toMatchObject({ body: { code: 400, reason } });
    expect(standins.world.users.has(id)).toBe(true);
    await socket.request("getMe");
  });

  it("removes the account: its sockets close, its tokens and refresh token are refused, its workspace goes", async () => {
    const id = addAccount(true);
    standins.control.setSignInUser(id);
    const tokens = await signIn(standins.urls.auth).finally(() =>
      standins.control.setSignInUser(standins.options.signInUserId),
    );
    const socket = await TestSocket.connect(socketUrl(standins.urls.ws, { token: tokens.access_token }));
    opened.push(socket);
    const workspace = standins.world.addTenant({ name: "Doomed", slug: `doomed-${id.slice(0, 6)}`, owner_id: id });
    workspace.members.set(bob, "member");
    const bobSocket = await open(bob);
    await bobSocket.request("blockUser", { user_id: id });

    await socket.request("deleteAccount", { password: SEED_PASSWORD, reason: "app_problem", reason_text: "  slow  " });
    expect(await socket.closed).toMatchObject({ code: 4001 });
    expect(standins.world.users.has(id)).toBe(false);
    expect(standins.world.tenants.has(workspace.id)).toBe(false);
    await bobSocket.push("tenant.deleted");
    expect(safetyOf(standins.world).blocked.get(bob)?.has(id)).toBe(false);

    const again = await TestSocket.connect(socketUrl(standins.urls.ws, { token: tokens.access_token }));
    expect(again.isOpen).toBe(false);
    const me = await fetch(`${standins.urls.api}/api/v1/users/me`, {
      headers: { Authorization: `Bearer ${tokens.access_token}` },
    });
    expect(me.status).toBe(401);
    const refreshed = await fetch(`${standins.urls.api}/api/v1/auth/refresh`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ refresh_token: tokens.refresh_token }),
    });
    expect(refreshed.status).toBe(401);

    const records = (await (await control("GET", "/account/records")).json()) as { deleted: unknown[] };
    expect(records.deleted).toContainEqual({
      user_id: id,
      email: expect.stringContaining("@example.test") as unknown,
      reason: "app_problem",
      reason_text: "slow",
    });
  });

  it("deletes an account without a password on its word alone", async () => {
    const id = addAccount(false);
    const socket = await open(id);
    await socket.request("deleteAccount", {});
    expect((await socket.closed).code).toBe(4001);
    expect(standins.world.users.has(id)).toBe(false);
  });
});

describe("the blocked list", () => {
  it("lists whom the account blocked in every space it is in, and unblocks", async () => {
    const id = addAccount(true);
    standins.world.tenants.get(SEED.tenant)?.members.set(id, "member");
    const socket = await open(id);
    await socket.request("blockUser", { user_id: bob });
    await socket.request("blockUser", { user_id: carol });
    standins.world.users.get(carol)!.avatar_url = "avatars/carol.png";
    const expected = [
      { user_id: bob, nickname: "Bob", avatar_url: null },
      { user_id: carol, nickname: "Carol", avatar_url: "avatars/carol.png" },
    ];
    for (const tenant_id of [PERSONAL_TENANT_ID, SEED.tenant])
      expect((await socket.request("getBlockedUsers", { tenant_id })).blocked_users).toEqual(expected);

    await socket.request("unblockUser", { user_id: bob });
    // A second unblock, or one of someone never blocked, is no error.
    await socket.request("unblockUser", { user_id: bob });
    await socket.request("unblockUser", { user_id: alice });
    expect((await socket.request("getBlockedUsers", { tenant_id: PERSONAL_TENANT_ID })).blocked_users).toEqual([
      expected[1],
    ]);
  });

  it("refuses a workspace the account is not in", async () => {
    const socket = await open(addAccount(true));
    await expect(socket.request("getBlockedUsers", { tenant_id: SEED.tenant })).rejects.toMatchObject({
      body: { code: 403 },
    });
  });
});

describe("phone verification", () => {
  it("completes a ticket once through the control route and pushes phone.verified", async () => {
    const id = addAccount(true);
    const socket = await open(id);
    const { ticket } = (await socket.request("createPhoneVerifyTicket")) as { ticket: string };
    expect(ticket).toMatch(/^[A-Za-z0-9_-]{20,}$/);

    expect((await control("POST", "/account/phone-verify", { ticket, phone_number: "12345" })).status).toBe(400);
    const done = await control("POST", "/account/phone-verify", { ticket, phone_number: "+821012345678" });
    expect(done.status).toBe(200);
    const push = await socket.push("phone.verified");
    expect(push.payload).toMatchObject({ phone_number: "+821012345678" });
    const user = standins.world.users.get(id);
    expect(user?.phone_number).toBe("+821012345678");
    expect(user?.phone_verified_at).toBe((push.payload as { phone_verified_at: string }).phone_verified_at);

    expect((await control("POST", "/account/phone-verify", { ticket })).status).toBe(404);
  });

  it("refuses an expired ticket and a number verified on another account", async () => {
    const socket = await open(addAccount(true));
    const expired = ((await socket.request("createPhoneVerifyTicket")) as { ticket: string }).ticket;
    accountOf(standins.world).tickets.get(expired)!.expiresAt = Date.now() - 1;
    expect((await control("POST", "/account/phone-verify", { ticket: expired })).status).toBe(410);

    const other = await open(addAccount(true));
    const first = ((await other.request("createPhoneVerifyTicket")) as { ticket: string }).ticket;
    await control("POST", "/account/phone-verify", { ticket: first, phone_number: "+15550001111" });
    const second = ((await socket.request("createPhoneVerifyTicket")) as { ticket: string }).ticket;
    expect(
      (await control("POST", "/account/phone-verify", { ticket: second, phone_number: "+15550001111" })).status,
    ).toBe(409);
  });
});

describe("help requests and feedback", () => {
  const good = { reason: "no_sms", note: " no text came ", stage: "code_sent", app_version: "1.0.60 Desktop" };
  it.each([
    ["submitPhoneVerifyFeedback", { ...good, reason: "angry" }],
    ["submitPhoneVerifyFeedback", { ...good, stage: "done" }],
    ["submitPhoneVerifyFeedback", { ...good, note: "n".repeat(1001) }],
    ["submitFeedback", { content: "   ", app_version: " Desktop" }],
    ["submitFeedback", { content: "f".repeat(5001), app_version: "1.0.60 Desktop" }],
  ])("%s refuses %j", async (method, params) => {
    const socket = await open(alice);
    await expect(socket.request(method, params)).rejects.toMatchObject({
      body: { code: 400, reason: "invalid_params" },
    });
  });

  it("keeps what was sent, trimmed, for the control server to read back", async () => {
    const id = addAccount(true);
    const socket = await open(id);
    await socket.request("submitPhoneVerifyFeedback", good);
    await socket.request("submitFeedback", { content: " Nice app \n", app_version: " Desktop" });
    const records = (await (await control("GET", "/account/records")).json()) as Record<string, unknown[]>;
    expect(records.phone_help).toContainEqual({
      user_id: id,
      reason: "no_sms",
      note: "no text came",
      stage: "code_sent",
      app_version: "1.0.60 Desktop",
    });
    expect(records.feedback).toContainEqual({ user_id: id, content: "Nice app", app_version: "Desktop" });
  });
});

describe("the workspace address check", () => {
  it("suggests free addresses for a taken one", async () => {
    const socket = await open(alice);
    const answer = await socket.request("checkTenantSlug", { slug: "northwind" });
    expect(answer).toMatchObject({ slug: "northwind", available: false });
    expect(answer.suggestions).toEqual(["northwind-2", "northwind-3", "northwind-4"]);
  });

  it("answers a slowed slug after a later check of another slug", async () => {
    const socket = await open(alice);
    expect((await control("POST", "/account/slug-delay", { slug: "slowteam", delay_ms: 300 })).status).toBe(200);
    const order: string[] = [];
    const slow = socket.request("checkTenantSlug", { slug: "slowteam" }).then((a) => order.push(a.slug as string));
    const fast = socket.request("checkTenantSlug", { slug: "fastteam" }).then((a) => order.push(a.slug as string));
    await Promise.all([slow, fast]);
    expect(order).toEqual(["fastteam", "slowteam"]);
    await control("POST", "/account/slug-delay", { slug: "slowteam", delay_ms: 0 });
    expect(accountOf(standins.world).slugDelays.size).toBe(0);
  });
});

describe("the web site's pages", () => {
  it.each([
    ["/en/terms", "Terms of Service"],
    ["/ko/terms", "이용약관"],
    ["/en/privacy", "Privacy Policy"],
    ["/ko/privacy", "개인정보"],
    ["/verify-phone", "Verify your phone number"],
  ])("serves %s", async (path, title) => {
    const answer = await fetch(`${standins.urls.site}${path}`);
    expect(answer.status).toBe(200);
    expect(answer.headers.get("content-type")).toContain("text/html");
    expect(await answer.text()).toContain(title);
  });

  it("refuses a language it has no pages for", async () => {
    expect((await fetch(`${standins.urls.site}/de/terms`)).status).toBe(404);
  });

  it("completes a ticket from the verification page with a 6-digit code only", async () => {
    const id = addAccount(true);
    const socket = await open(id);
    const { ticket } = (await socket.request("createPhoneVerifyTicket")) as { ticket: string };
    const post = (code: string) =>
      fetch(`${standins.urls.site}/verify-phone/complete`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ ticket, phone_number: "+15550002222", code }),
      });
    expect((await post("12ab56")).status).toBe(400);
    expect(standins.world.users.get(id)?.phone_verified_at).toBeNull();
    expect((await post("123456")).status).toBe(200);
    expect((await socket.push("phone.verified")).payload).toMatchObject({ phone_number: "+15550002222" });
  });
});

describe("reporting", () => {
  it("refuses a message outside the reporter's channels as unknown, and a report of oneself", async () => {
    const aliceSocket = await open(alice);
    const sent = await aliceSocket.request("sendMessage", {
      channel_id: SEED.channels.aliceBob,
      type: "text",
      content: "between us",
    });
    const outsider = await open(carol);
    const report = (target_type: string, target_id: unknown) =>
      outsider.request("reportContent", { target_type, target_id, reason: "Spam or advertising", detail: "" });
    await expect(report("message", sent.id)).rejects.toMatchObject({ body: { code: 404 } });
    await expect(report("user", carol)).rejects.toMatchObject({ body: { code: 400 } });
    await report("user", alice);
    expect(safetyOf(standins.world).reports.at(-1)).toMatchObject({ reporterId: carol, targetId: alice });
  });
});

describe("the account photo", () => {
  /** A presigned upload path of the account, with a file uploaded to it unless `upload` is false. */
  async function photoPath(userId: string, type: string, upload = true): Promise<string> {
    const token = await accessTokenFor(standins, userId);
    const response = await fetch(`${standins.urls.api}/api/v1/files/presign`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({ filename: "me.jpg", type }),
    });
    expect(response.status).toBe(200);
    const ticket = (await response.json()) as UploadTicket;
    if (upload) {
      const form = new FormData();
      form.append("file", new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xe0])], { type: "image/jpeg" }), "me.jpg");
      expect((await fetch(ticket.upload_url, { method: "PUT", body: form })).status).toBe(200);
    }
    return ticket.file_path;
  }

  it.each([
    ["another account's uploaded photo", () => photoPath(alice, "avatar")],
    ["its own upload of another kind", (id: string) => photoPath(id, "background")],
    ["its own photo path with nothing uploaded", (id: string) => photoPath(id, "avatar", false)],
    ["a public file that exists", () => Promise.resolve(FONT_FIXTURES[0].path)],
    ["a made-up path", (id: string) => Promise.resolve(`files/avatar/${id}/me.jpg`)],
  ])("refuses %s and keeps the photo", async (_case, pathFor) => {
    const id = addAccount(true);
    const own = await photoPath(id, "avatar");
    const socket = await open(id);
    await socket.request("updateMe", { avatar_url: own });
    const path = await pathFor(id);
    await expect(socket.request("updateMe", { avatar_url: path })).rejects.toMatchObject({
      body: { code: 400, reason: "invalid_avatar" },
    });
    expect(standins.world.users.get(id)?.avatar_url).toBe(own);
  });

  it("takes the account's own uploaded photo, and clears it with an empty path", async () => {
    const id = addAccount(true);
    const path = await photoPath(id, "avatar");
    const socket = await open(id);
    expect(await socket.request("updateMe", { avatar_url: path })).toMatchObject({ user: { avatar_url: path } });
    expect(await socket.request("updateMe", { avatar_url: "" })).toMatchObject({ user: { avatar_url: null } });
  });
});
