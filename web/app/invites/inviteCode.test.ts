import { describe, expect, it } from "vitest";
import { webSiteUrl } from "../../server/serverConfig";
import { parseInviteCode } from "./inviteCode";

const SITE = webSiteUrl("production");

describe("parseInviteCode", () => {
  it.each([
    ["https://halvoren.net/i/AbC123", "AbC123"],
    ["https://www.halvoren.net/i/AbC123", "AbC123"],
    ["  https://halvoren.net/i/AbC123\n", "AbC123"],
    ["https://HALVOREN.net/i/AbC123", "AbC123"],
    ["https://halvoren.net/i/AbC123/extra/pieces?x=1#y", "AbC123"],
    ["https://halvoren.net//i//AbC123", "AbC123"],
    ["halvoren://i/AbC123", "AbC123"],
    ["halvoren://i//AbC123/more", "AbC123"],
    ["halvoren://invite?code=AbC123", "AbC123"],
    ["halvoren://invite/?code=AbC123&from=mail", "AbC123"],
  ])("finds the code in %j", (text, code) => {
    expect(parseInviteCode(text, SITE)).toBe(code);
  });

  it.each([
    ["only /i", "https://halvoren.net/i"],
    ["only /i/", "https://halvoren.net/i/"],
    ["another first piece", "https://halvoren.net/d/AbC123"],
    ["another host", "https://example.com/i/AbC123"],
    ["a host that ends like the site's", "https://evilhalvoren.net/i/AbC123"],
    ["a subdomain other than www", "https://app.halvoren.net/i/AbC123"],
    ["www twice", "https://www.www.halvoren.net/i/AbC123"],
    ["another port", "https://halvoren.net:8443/i/AbC123"],
    ["http", "http://halvoren.net/i/AbC123"],
    ["host invite without a code", "halvoren://invite"],
    ["host invite with another parameter", "halvoren://invite?id=AbC123"],
    ["host i with an empty path", "halvoren://i"],
    ["host i with only slashes", "halvoren://i//"],
    ["another host of the scheme", "halvoren://x/AbC123"],
    ["another scheme", "ftp://halvoren.net/i/AbC123"],
    ["a text that is no URL", "AbC123"],
    ["an empty text", ""],
  ])("answers null for %s", (_name, text) => {
    expect(parseInviteCode(text, SITE)).toBeNull();
  });

  it("takes the site from the build's profile, with or without its www", () => {
    expect(parseInviteCode("https://halvoren.net/i/AbC123", "https://www.halvoren.net")).toBe("AbC123");
    expect(parseInviteCode("https://127.0.0.1:8083/i/AbC123", webSiteUrl("local"))).toBe("AbC123");
  });
});
