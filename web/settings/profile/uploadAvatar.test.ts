/** The own photo's upload: the stored path goes to the account; any failure leaves the photo as it was. */
import { describe, expect, it, vi } from "vitest";

import { normalizeUser, type User } from "../../server/records";
import type { RpcCall } from "../../server/rpcCatalogue";
import { avatarFileName, uploadAvatar } from "./uploadAvatar";

const ME = normalizeUser({ id: "u-me", nickname: "Mia", avatar_url: "avatars/old.jpg" }) as User;

function rpcRecording(answer: () => Promise<unknown>) {
  const calls: [string, unknown][] = [];
  const rpc = ((method: string, params: unknown) => {
    calls.push([method, params]);
    return answer();
  }) as unknown as RpcCall;
  return { rpc, calls };
}

describe("uploadAvatar", () => {
  it("names the file by the whole seconds and points the account at the stored path", async () => {
    const { rpc, calls } = rpcRecording(() => Promise.resolve({}));
    const names: string[] = [];
    const user = await uploadAvatar(new Blob(["jpeg"]), ME, {
      rpc,
      now: () => 1_700_000_000_999,
      upload: (_blob, filename) => {
        names.push(filename);
        return Promise.resolve({ path: "avatars/u-me/new.jpg" });
      },
    });
    expect(names).toEqual([avatarFileName(1_700_000_000_999)]);
    expect(names[0]).toBe("avatar_1700000000.jpg");
    expect(calls).toEqual([["updateMe", { avatar_url: "avatars/u-me/new.jpg" }]]);
    expect(user).toEqual({ ...ME, avatar_url: "avatars/u-me/new.jpg" });
  });

  it.each([
    ["the upload", () => Promise.reject(new Error("presign 401")), () => Promise.resolve({}), 0],
    ["updateMe", () => Promise.resolve({ path: "avatars/new.jpg" }), () => Promise.reject(new Error("RPC timeout")), 1],
  ])("logs a failure of %s and hands up nothing", async (_name, upload, answer, rpcCalls) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { rpc, calls } = rpcRecording(answer);
    expect(await uploadAvatar(new Blob(["jpeg"]), ME, { rpc, upload })).toBeNull();
    expect(calls).toHaveLength(rpcCalls);
    expect(warn).toHaveBeenCalledWith("[Profile] avatar upload failed:", expect.any(Error));
    warn.mockRestore();
  });
});
