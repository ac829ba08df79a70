import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RealtimeClient } from "../../server/realtimeClient";
import { serverConfig } from "../../server/serverConfig";
import { StorageClient } from "../../server/storage";
import { MemoryStorage } from "../../server/testing/memoryStorage";
import { resetTokenMemoryForTests, storeTokens } from "../../server/tokens";
import { createAppContext } from "../appContext";
import { memoryCache } from "./testing/standinApp";
import { abortMultipartFor } from "./abortMultipart";

describe("abortMultipart", () => {
  const requests: { url: string; init: RequestInit | undefined }[] = [];
  const app = createAppContext({
    realtime: new RealtimeClient({}, null),
    fetch: (url, init) => {
      requests.push({ url, init });
      return Promise.resolve(new Response("{}", { status: 200 }));
    },
    cache: memoryCache(),
    storage: StorageClient.client(),
  });

  beforeEach(() => {
    vi.stubGlobal("localStorage", new MemoryStorage());
    resetTokenMemoryForTests();
    requests.splice(0);
  });
  afterEach(() => vi.unstubAllGlobals());

  it("posts the upload's path and id with the bearer token", async () => {
    await storeTokens({ access_token: "access-1" });
    await abortMultipartFor(app)({ filePath: "uploads/u1/a.bin", uploadId: "up-9" });
    expect(requests).toHaveLength(1);
    expect(requests[0]?.url).toBe(`${serverConfig.apiUrl}/api/v1/files/upload/direct/abort`);
    expect(requests[0]?.init?.method).toBe("POST");
    expect(new Headers(requests[0]?.init?.headers).get("Authorization")).toBe("Bearer access-1");
    const body = requests[0]?.init?.body;
    expect(typeof body === "string" ? JSON.parse(body) : body).toEqual({
      file_path: "uploads/u1/a.bin",
      upload_id: "up-9",
    });
  });

  it("does nothing without a session", async () => {
    await abortMultipartFor(app)({ filePath: "uploads/u1/a.bin", uploadId: "up-9" });
    expect(requests).toEqual([]);
  });
});
