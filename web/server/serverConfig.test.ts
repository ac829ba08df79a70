import { describe, expect, it } from "vitest";
import { profileFor, storageSigningKey, versionCheckUrl } from "./serverConfig";

describe("server profiles", () => {
  it("points the local profile at 127.0.0.1 with the fixed ports", () => {
    expect(profileFor("local", true)).toEqual({
      apiUrl: "http://127.0.0.1:8080",
      wsUrl: "ws://127.0.0.1:8080/ws",
      authUrl: "http://127.0.0.1:9100/",
      oauthClientId: "halvoren-desktop",
      storageUrl: "http://127.0.0.1:8081",
    });
    expect(storageSigningKey("local")).toBe("halvoren_local_signing_key_00000001");
  });

  it.each(["local", "vpn", "dev", "production"] as const)(
    "%s: REST stays on the page's origin outside the shell",
    (name) => {
      expect(profileFor(name, false).apiUrl).toBe("");
    },
  );

  it("gives dev the production endpoints, over secure schemes", () => {
    expect(profileFor("dev", true)).toEqual(profileFor("production", true));
    expect(profileFor("production", true).wsUrl).toMatch(/^wss:\/\/.*\/ws$/);
    expect(profileFor("production", true).apiUrl).toMatch(/^https:\/\//);
  });

  it.each([
    ["local", "http://127.0.0.1:8080/api/v1/version/desktop"],
    ["vpn", "https://api.halvoren.net/api/v1/version/desktop"],
    ["dev", "https://api.halvoren.net/api/v1/version/desktop"],
    ["production", "https://api.halvoren.net/api/v1/version/desktop"],
  ] as const)("%s: the update check asks %s", (name, url) => {
    expect(versionCheckUrl(name, true)).toBe(url);
    expect(versionCheckUrl(name, false)).toBe("/api/v1/version/desktop");
  });
});
