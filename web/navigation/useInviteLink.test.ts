import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { deferredServer, type DeferredServer } from "./testing/deferredServer";
import { copyInviteLink, regenerateInviteLink, type ClipboardWriter } from "./useInviteLink";

/** A clipboard that reads what it is given, as the engine does once the item's data settles. */
function recordingClipboard() {
  const texts: string[] = [];
  const clipboard: ClipboardWriter = {
    async write(items) {
      const blob = await items[0].getType("text/plain");
      texts.push(await blob.text());
    },
  };
  return { clipboard, texts };
}

let server: DeferredServer;

beforeEach(() => {
  server = deferredServer();
  // Node has no ClipboardItem: one that hands back its pending data.
  vi.stubGlobal(
    "ClipboardItem",
    class {
      constructor(private readonly data: Record<string, Promise<Blob>>) {}
      getType(type: string) {
        return this.data[type];
      }
    },
  );
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("copyInviteLink", () => {
  it.each([
    ["friend", "https://halvoren.example/i/f1"],
    ["tenant", "https://halvoren.example/i/t1"],
  ] as const)("starts the write before the %s link arrives, then puts the link there", async (type, url) => {
    const { clipboard, texts } = recordingClipboard();
    const write = vi.spyOn(clipboard, "write");
    const copied = copyInviteLink(server.rpc, type, clipboard);
    expect(write).toHaveBeenCalledOnce();
    expect(server.calls[0]).toMatchObject({ method: "createInviteLink", params: { type } });
    server.calls[0].answer({ url });
    expect(await copied).toBe(true);
    expect(texts).toEqual([url]);
  });

  it.each([
    ["an answer without a link", (call: DeferredServer["calls"][number]) => call.answer({}), "invite url 없음"],
    [
      "a refused call",
      (call: DeferredServer["calls"][number]) => call.refuse(new Error("RPC Error 500: down")),
      "down",
    ],
  ])("leaves the clipboard as it was after %s", async (_, answer, reason) => {
    const { clipboard, texts } = recordingClipboard();
    const copied = copyInviteLink(server.rpc, "friend", clipboard);
    answer(server.calls[0]);
    expect(await copied).toBe(false);
    expect(texts).toEqual([]);
    expect(console.error).toHaveBeenCalledWith(
      "Failed to copy invite link:",
      expect.objectContaining({ message: expect.stringContaining(reason) as unknown }),
    );
  });

  it("answers false when the engine refuses the write outright", async () => {
    const clipboard: ClipboardWriter = {
      write: () => {
        throw new Error("no clipboard");
      },
    };
    const copied = copyInviteLink(server.rpc, "friend", clipboard);
    server.calls[0].answer({});
    expect(await copied).toBe(false);
  });
});

describe("regenerateInviteLink", () => {
  it("asks for a new link of the space's kind, and logs a refusal", async () => {
    const first = regenerateInviteLink(server.rpc, "tenant");
    expect(server.calls[0]).toMatchObject({ method: "createInviteLink", params: { type: "tenant", regenerate: true } });
    server.calls[0].answer({ url: "https://halvoren.example/i/new" });
    expect(await first).toBe(true);
    const second = regenerateInviteLink(server.rpc, "friend");
    server.calls[1].refuse(new Error("RPC Error 500: down"));
    expect(await second).toBe(false);
    expect(console.error).toHaveBeenCalledWith("Failed to regenerate invite link:", expect.any(Error));
  });
});
