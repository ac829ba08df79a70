import { afterEach, describe, expect, it } from "vitest";
import { hasLocalFileEndpoint, localFileUrl } from "./localFile";
import { FakeShell, installFakeShell } from "./testing/fakeShell";

const BASE = "http://127.0.0.1:40123/0123abcd/";

function withEndpoint(base: string | undefined): () => void {
  const shell = new FakeShell();
  if (base !== undefined) Object.assign(shell.metadata, { localFileBase: base });
  return installFakeShell(shell);
}

describe("localFileUrl", () => {
  let uninstall: (() => void) | undefined;
  afterEach(() => {
    uninstall?.();
    uninstall = undefined;
  });

  it.each([
    ["/home/u/clip.mp4", `${BASE}home/u/clip.mp4`],
    ["/home/u/여름 50% #1?.mov", `${BASE}home/u/%EC%97%AC%EB%A6%84%2050%25%20%231%3F.mov`],
    ["/home//u/./clip.mp4", `${BASE}home/u/clip.mp4`],
    ["relative/clip.mp4", ""],
    ["", ""],
    ["/home/u/../clip.mp4", ""],
    ["/home/u/a\0b.mp4", ""],
    ["/home/u/\ud800.mp4", ""],
  ])("%j -> %j", (path, url) => {
    uninstall = withEndpoint(BASE);
    expect(localFileUrl(path)).toBe(url);
  });

  it.each([
    ["outside the shell", null],
    ["a shell without the endpoint", undefined],
    ["an endpoint that did not start", ""],
    ["a base that is not the loopback endpoint", "https://example.com/x/"],
  ])("is empty in %s", (_, base) => {
    if (base !== null) uninstall = withEndpoint(base);
    expect(hasLocalFileEndpoint()).toBe(false);
    expect(localFileUrl("/home/u/clip.mp4")).toBe("");
  });
});
