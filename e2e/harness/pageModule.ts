// Bundles page code with Vite and serves it on loopback, so a test can
// import it into the real program's page (the page sends no CSP) and run it
// there against the real bridge. Nothing of it is part of the program.
import http from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, normalize } from "node:path";
import type { AddressInfo } from "node:net";

import { build } from "vite";

import type { Json } from "./json.js";
import { REPO_ROOT } from "./program.js";
import type { WebDriverSession } from "./webdriver.js";

export interface ServedModule {
  /** The module's address, for import() in the page. */
  url: string;
  stop(): Promise<void>;
}

export async function servePageModule(entry: string, profile = "local"): Promise<ServedModule> {
  const outDir = mkdtempSync(join(tmpdir(), "halvoren-page-module-"));
  await build({
    configFile: false,
    root: REPO_ROOT,
    logLevel: "warn",
    define: { __HALVOREN_PROFILE__: JSON.stringify(profile) },
    build: {
      outDir,
      emptyOutDir: true,
      minify: false,
      lib: { entry, formats: ["es"], fileName: () => "module.js" },
    },
  });
  const server = http.createServer((req, res) => {
    const path = normalize(new URL(req.url ?? "/", "http://127.0.0.1").pathname).replace(/^\/+/, "");
    let body: Buffer;
    try {
      if (path.startsWith("..") || path === "") throw new Error("outside");
      body = readFileSync(join(outDir, path));
    } catch {
      res.writeHead(404).end();
      return;
    }
    // The page's origin is shell://localhost: module scripts from here need CORS.
    res.writeHead(200, { "Content-Type": "text/javascript", "Access-Control-Allow-Origin": "*" });
    res.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/module.js`,
    stop: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
        rmSync(outDir, { recursive: true, force: true });
      }),
  };
}

// Runs in the page: imports the module and calls one of its functions.
const CALL_IN_PAGE = `
const [url, name, args, done] = arguments;
import(url)
  .then((probe) => probe[name](...args))
  .then(
    (value) => done({ ok: true, value: value === undefined ? null : value }),
    (error) => done({ ok: false, error: typeof error === "string" ? error : String(error && error.name) + ": " + String(error && error.message) }),
  );`;

type CallOutcome<T> = { ok: true; value: T } | { ok: false; error: string };

/** Calls `name` of the served module in the driven page; a rejection throws with its text. */
export async function callPageModule<T>(
  driven: WebDriverSession,
  module: ServedModule,
  name: string,
  args: readonly Json[],
): Promise<T> {
  const answer = (await driven.executeAsync(CALL_IN_PAGE, [module.url, name, [...args]])) as CallOutcome<T>;
  if (!answer.ok) throw new Error(`${name} rejected: ${answer.error}`);
  return answer.value;
}
