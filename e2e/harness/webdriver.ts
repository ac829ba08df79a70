// A minimal W3C WebDriver client over fetch, and WebKitWebDriver itself.
import { createServer } from "node:net";

import { ManagedProcess } from "./process.js";
import type { Json } from "./json.js";
import { waitFor } from "./wait.js";

export class WebDriverError extends Error {
  constructor(
    readonly command: string,
    // The W3C error code ("javascript error", "no such window", ...), or
    // "transport" when the driver could not be reached or did not answer.
    readonly code: string,
    detail: string,
  ) {
    super(`WebDriver ${command}: ${code}: ${detail}`);
    this.name = "WebDriverError";
  }
}

export interface WindowRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Timeouts {
  script?: number;
  pageLoad?: number;
  implicit?: number;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export class WebDriverClient {
  constructor(readonly baseUrl: string) {}

  async request(method: "GET" | "POST" | "DELETE", path: string, body?: Json, timeoutMs = 60_000): Promise<unknown> {
    const command = `${method} ${path}`;
    let response: Response;
    try {
      response = await fetch(this.baseUrl + path, {
        method,
        headers: body === undefined ? undefined : { "content-type": "application/json; charset=utf-8" },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(timeoutMs),
      });
    } catch (error) {
      const reason = error instanceof Error ? `${error.name}: ${error.message}` : String(error);
      throw new WebDriverError(command, "transport", `no answer from ${this.baseUrl} (${reason})`);
    }
    const text = await response.text();
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      throw new WebDriverError(
        command,
        "transport",
        `HTTP ${response.status} with a body that is not JSON: ${text.slice(0, 500)}`,
      );
    }
    const value = isRecord(parsed) ? parsed.value : undefined;
    if (!response.ok) {
      if (isRecord(value) && typeof value.error === "string") {
        const message = typeof value.message === "string" ? value.message : "";
        throw new WebDriverError(command, value.error, message || `HTTP ${response.status}`);
      }
      throw new WebDriverError(command, "transport", `HTTP ${response.status}: ${text.slice(0, 500)}`);
    }
    return value;
  }

  async status(): Promise<{ ready: boolean; message: string }> {
    const value = await this.request("GET", "/status", undefined, 5_000);
    if (!isRecord(value)) throw new WebDriverError("GET /status", "transport", "no status object");
    return { ready: value.ready === true, message: typeof value.message === "string" ? value.message : "" };
  }

  // alwaysMatch capabilities, for example
  // {"webkitgtk:browserOptions": {"binary": path, "args": ["--automation"]}}.
  async newSession(capabilities: { [key: string]: Json }, timeoutMs = 60_000): Promise<WebDriverSession> {
    const value = await this.request("POST", "/session", { capabilities: { alwaysMatch: capabilities } }, timeoutMs);
    if (!isRecord(value) || typeof value.sessionId !== "string") {
      throw new WebDriverError("POST /session", "transport", `no session id in ${JSON.stringify(value)}`);
    }
    return new WebDriverSession(this, value.sessionId, isRecord(value.capabilities) ? value.capabilities : {});
  }
}

export class WebDriverSession {
  private deleted = false;

  constructor(
    readonly client: WebDriverClient,
    readonly id: string,
    readonly capabilities: Record<string, unknown>,
  ) {}

  private call(method: "GET" | "POST" | "DELETE", path: string, body?: Json, timeoutMs?: number): Promise<unknown> {
    return this.client.request(method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  // Runs `script` as a function body; `arguments` holds `args`.
  executeSync(script: string, args: Json[] = []): Promise<unknown> {
    return this.call("POST", "/execute/sync", { script, args });
  }

  // Like executeSync; the script ends by calling its last argument with the
  // result. Bounded by the session's script timeout (setTimeouts).
  executeAsync(script: string, args: Json[] = []): Promise<unknown> {
    return this.call("POST", "/execute/async", { script, args });
  }

  async title(): Promise<string> {
    return String(await this.call("GET", "/title"));
  }

  async url(): Promise<string> {
    return String(await this.call("GET", "/url"));
  }

  async windowHandle(): Promise<string> {
    return String(await this.call("GET", "/window"));
  }

  async windowHandles(): Promise<string[]> {
    const value = await this.call("GET", "/window/handles");
    if (!Array.isArray(value)) throw new WebDriverError("GET /window/handles", "transport", "not a list");
    return value.map(String);
  }

  async windowRect(): Promise<WindowRect> {
    const value = await this.call("GET", "/window/rect");
    if (!isRecord(value)) throw new WebDriverError("GET /window/rect", "transport", "not a rectangle");
    return { x: Number(value.x), y: Number(value.y), width: Number(value.width), height: Number(value.height) };
  }

  async setTimeouts(timeouts: Timeouts): Promise<void> {
    const body: { [key: string]: Json } = {};
    for (const [key, ms] of Object.entries(timeouts)) if (typeof ms === "number") body[key] = ms;
    await this.call("POST", "/timeouts", body);
  }

  // Ends the session; the driver then closes the browser it started.
  // Safe to call twice.
  async delete(): Promise<void> {
    if (this.deleted) return;
    this.deleted = true;
    try {
      await this.call("DELETE", "", undefined, 30_000);
    } catch (error) {
      if (!(error instanceof WebDriverError) || error.code === "transport") throw error;
      // When the browser ends while the driver closes its last window, the
      // driver answers "no such window" although the session is gone. Only
      // a session that still answers is a failure to end it.
      const gone = await this.call("GET", "/title").then(
        () => false,
        (probe: unknown) => probe instanceof WebDriverError && probe.code === "invalid session id",
      );
      if (!gone) throw error;
    }
  }

  get isDeleted(): boolean {
    return this.deleted;
  }
}

// A port that was free a moment ago. The driver is started on it and a
// clash (another process taking it meanwhile) shows up as the driver
// ending at once, which startWebDriver retries.
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => (port ? resolve(port) : reject(new Error("no free port"))));
    });
  });
}

export interface Driver {
  client: WebDriverClient;
  port: number;
  process: ManagedProcess;
}

export async function startWebDriver(env: NodeJS.ProcessEnv, logFile?: string): Promise<Driver> {
  let lastError = "";
  for (let attempt = 0; attempt < 3; attempt++) {
    const port = await freePort();
    const proc = ManagedProcess.start("WebKitWebDriver", "WebKitWebDriver", [`--port=${port}`], { env, logFile });
    const client = new WebDriverClient(`http://127.0.0.1:${port}`);
    try {
      await waitFor(
        async () => {
          if (!proc.running()) throw new Error(`WebKitWebDriver ended (${proc.describeExit()}):\n${proc.tail()}`);
          try {
            return (await client.status()).ready;
          } catch (error) {
            if (error instanceof WebDriverError && error.code === "transport") return false;
            throw error;
          }
        },
        { timeoutMs: 15_000, intervalMs: 100, what: `WebKitWebDriver on port ${port}`, detail: () => proc.tail() },
      );
      return { client, port, process: proc };
    } catch (error) {
      lastError = error instanceof Error ? error.message : String(error);
      await proc.stop();
    }
  }
  throw new Error(`could not start WebKitWebDriver: ${lastError}`);
}
