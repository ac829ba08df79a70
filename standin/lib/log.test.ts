import { describe, expect, it } from "vitest";
import { CallLog, maskFields, maskUrl } from "./log.ts";

const JWT = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJhbGljZSJ9.c2lnbmF0dXJlLWJ5dGVz";

describe("masking", () => {
  it.each([
    ["a token in the query", `/ws?token=${JWT}&caps=open_chat`, `/ws?token=eyJh…(${JWT.length})&caps=open_chat`],
    [
      "a code and a signature",
      "/cb?code=abcdefghijklmnop&state=s1&sig=0123456789abcdef",
      "/cb?code=abcd…(16)&state=s1&sig=0123…(16)",
    ],
    ["a short secret", "/x?code=abc", "/x?code=…(3)"],
    ["nothing secret", "/api/v1/users/me", "/api/v1/users/me"],
  ])("masks %s in a URL", (_name, url, masked) => {
    expect(maskUrl(url)).toBe(masked);
  });

  it("masks secret members at any depth and keeps the rest", () => {
    expect(
      maskFields({
        refresh_token: JWT,
        user: { password: "hunter2hunter2", nickname: "Alice" },
        list: [{ access_token: "x" }],
      }),
    ).toEqual({
      refresh_token: `eyJh…(${JWT.length})`,
      user: { password: "hunt…(14)", nickname: "Alice" },
      list: [{ access_token: "…(1)" }],
    });
  });

  it("never stores a whole token, whatever the caller passes", () => {
    const log = new CallLog();
    log.add({
      server: "api",
      kind: "http",
      name: "POST",
      path: `/api?token=${JWT}`,
      detail: { params: { token: JWT } },
    });
    expect(JSON.stringify(log.since())).not.toContain(JWT.slice(4, 30));
  });
});
