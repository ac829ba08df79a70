// A web server on loopback that no open-chat content should ever reach: it
// answers every request with a small PNG and remembers what was asked, so
// a test can tell whether showing someone's message made the program call a
// host of the sender's choosing.
import http from "node:http";
import type { AddressInfo } from "node:net";

// 1 x 1, opaque: a picture the engine would happily show.
const PIXEL_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==",
  "base64",
);

export interface SeenRequest {
  method: string;
  path: string;
}

export interface ForeignHost {
  /** "http://127.0.0.1:<port>" */
  origin: string;
  /** Every request so far, oldest first. */
  requests(): SeenRequest[];
  stop(): Promise<void>;
}

export async function startForeignHost(): Promise<ForeignHost> {
  const seen: SeenRequest[] = [];
  const server = http.createServer((request, response) => {
    seen.push({ method: request.method ?? "", path: request.url ?? "" });
    response.writeHead(200, {
      "Content-Type": "image/png",
      "Content-Length": PIXEL_PNG.length,
      "Access-Control-Allow-Origin": "*",
    });
    response.end(PIXEL_PNG);
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    requests: () => [...seen],
    stop: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
