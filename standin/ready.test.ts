// The local run's wait for its stand-ins: it names what did not come up.
import { createServer, type Server as HttpServer } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, describe, expect, it } from "vitest";
import { localServers, portsInUse, waitForServers, type Server } from "./ready.ts";

const servers: HttpServer[] = [];

async function listening(): Promise<number> {
  const server = createServer((_request, response) => response.writeHead(404).end());
  servers.push(server);
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return (server.address() as AddressInfo).port;
}

/** A port nothing listens on: one that was just given back. */
async function closedPort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  await new Promise((resolve) => server.close(resolve));
  return port;
}

afterAll(async () => {
  await Promise.all(servers.map((server) => new Promise((resolve) => server.close(resolve))));
});

describe("waiting for the stand-ins", () => {
  it("waits for every server of the local run, by the local profile's ports", () => {
    expect(localServers()).toEqual([
      { name: "auth server", port: 9100 },
      { name: "API server", port: 8080 },
      { name: "storage server", port: 8081 },
      { name: "object store", port: 8082 },
      { name: "web site", port: 8083 },
      { name: "update server", port: 8084 },
      { name: "control API", port: 8090 },
    ]);
  });

  it("is ready once a server that comes up late answers", async () => {
    const late = createServer((_request, response) => response.end());
    servers.push(late);
    const port = await closedPort();
    setTimeout(() => late.listen(port, "127.0.0.1"), 300);
    await expect(waitForServers([{ name: "late", port }], { timeoutMs: 10_000, intervalMs: 50 })).resolves.toEqual({
      ready: true,
    });
  });

  it("names the servers that did not come up, and stops early when the stand-ins ended", async () => {
    const up: Server = { name: "up", port: await listening() };
    const down: Server = { name: "down", port: await closedPort() };
    await expect(waitForServers([up, down], { timeoutMs: 200, intervalMs: 50 })).resolves.toEqual({
      ready: false,
      missing: [down],
      ended: false,
    });
    await expect(
      waitForServers([up, down], { timeoutMs: 60_000, intervalMs: 50, stillRunning: () => false }),
    ).resolves.toEqual({ ready: false, missing: [down], ended: true });
    await expect(portsInUse([up, down])).resolves.toEqual([up]);
  });
});
