// The page's shell modules (web/shell/) in the real program: each family is
// called through the module the page uses, inside the program's own page,
// and what the module answers is checked against the desktop the session
// made (its temporary XDG directories, its notification service, its X
// server). The unit tests feed these modules a fake bridge; here the shell
// itself answers.
import { existsSync, lstatSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import { dirname, join, posix } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import type { FetchAnswer, FetchCase, Outcome, PathCase } from "./fixtures/shell-probe/probe.ts";
import { waitForBridge } from "./harness/bridge.js";
import type { Json } from "./harness/json.js";
import { callPageModule, servePageModule, type ServedModule } from "./harness/pageModule.js";
import { APP_IDENTIFIER, programBinary } from "./harness/program.js";
import { querySqlite } from "./harness/sqlite.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
let driven: WebDriverSession;
let probe: ServedModule;

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/shell-probe/probe.ts");
  driven = await session().openProgram();
  await waitForBridge(driven);
});
afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await probe?.stop();
});

// Asymmetric matchers, typed as what they stand in for.
const textMatching = (pattern: RegExp) => expect.stringMatching(pattern) as string;
const including = (fields: Record<string, unknown>) => expect.objectContaining(fields) as Record<string, unknown>;

// Calls `name` of the probe in the page; a rejection fails the test with its text.
function call<T>(name: string, ...args: Json[]): Promise<T> {
  return callPageModule<T>(driven, probe, name, args);
}

describe("app", () => {
  it("names the program and its version", async () => {
    const info = await call<Record<string, string>>("appInfo");
    expect(info).toMatchObject({ version: "1.0.60", name: "Halvoren", identifier: APP_IDENTIFIER });
    // The web engine's own version: WebKitGTK 2.x.
    expect(info.shellVersion).toMatch(/^2\.\d+\.\d+$/);
  });
});

describe("path", () => {
  it("resolves every base directory inside the session's XDG directories", async () => {
    const { home, configHome, dataHome, cacheHome, runtimeDir } = session().home;
    const expected: Record<string, Outcome<string>> = {
      AppCache: { ok: true, value: join(cacheHome, APP_IDENTIFIER) },
      AppConfig: { ok: true, value: join(configHome, APP_IDENTIFIER) },
      AppData: { ok: true, value: join(dataHome, APP_IDENTIFIER) },
      AppLocalData: { ok: true, value: join(dataHome, APP_IDENTIFIER) },
      // XDG_STATE_HOME is not set: its default under the home.
      AppLog: { ok: true, value: join(home, ".local", "state", APP_IDENTIFIER, "logs") },
      Cache: { ok: true, value: cacheHome },
      Config: { ok: true, value: configHome },
      Data: { ok: true, value: dataHome },
      LocalData: { ok: true, value: dataHome },
      Home: { ok: true, value: home },
      Runtime: { ok: true, value: runtimeDir },
      // The session sets no TMPDIR.
      Temp: { ok: true, value: "/tmp" },
      // Without user-dirs.dirs only the desktop folder has a default.
      Desktop: { ok: true, value: join(home, "Desktop") },
      Download: { ok: false, error: "unknown or unavailable directory: Download" },
      Picture: { ok: false, error: "unknown or unavailable directory: Picture" },
    };
    expect(await call("directories", Object.keys(expected))).toEqual(expected);
  });

  it("answers the helpers' directories and paths inside them, and refuses an absolute one", async () => {
    const { configHome, dataHome, cacheHome } = session().home;
    expect(await call("directoryHelpers")).toEqual({
      appCacheDir: { ok: true, value: join(cacheHome, APP_IDENTIFIER) },
      appConfigDir: { ok: true, value: join(configHome, APP_IDENTIFIER) },
      appDataDir: { ok: true, value: join(dataHome, APP_IDENTIFIER) },
      inside: { ok: true, value: join(dataHome, APP_IDENTIFIER, "probe", "note.txt") },
      absoluteInside: { ok: false, error: "path must be relative to the directory: /etc/passwd" },
    });
  });

  it("works out path texts as Node's POSIX path module does", async () => {
    const cases: PathCase[] = [
      { op: "join", args: ["/c", "halvoren-open", "a1", "x.pdf"] },
      { op: "join", args: ["a/b", "../c", "./d/"] },
      { op: "join", args: [] },
      { op: "resolve", args: ["/a/b", "../c", "d"] },
      { op: "resolve", args: ["/a", "/b", "c/.."] },
      { op: "normalize", args: ["/a//b/../c/./d/"] },
      { op: "normalize", args: [""] },
      { op: "dirname", args: ["/a/b/c.txt"] },
      { op: "dirname", args: ["c.txt"] },
      { op: "basename", args: ["/a/photo.png", ".png"] },
      { op: "basename", args: ["/a/dir/"] },
      { op: "extname", args: ["/a/archive.tar.gz"] },
      { op: "extname", args: ["/a/.hidden"] },
      { op: "isAbsolute", args: ["/a"] },
      { op: "isAbsolute", args: ["a/b"] },
    ];
    const expected = cases.map(({ op, args }) => {
      const [path = "", ext] = args;
      const value =
        op === "join"
          ? posix.join(...args)
          : op === "resolve"
            ? posix.resolve(...args)
            : op === "normalize"
              ? posix.normalize(path)
              : op === "dirname"
                ? posix.dirname(path)
                : op === "basename"
                  ? posix.basename(path, ext)
                  : op === "extname"
                    ? posix.extname(path)
                    : posix.isAbsolute(path);
      return { ok: true, value };
    });
    expect(await call("pathTexts", cases as unknown as Json)).toEqual(expected);
  });
});

describe("fs", () => {
  const FOLDER = "probe";
  const NAME = "note.txt";
  const TEXT = "첫 줄\r\nsecond line\nthird ✓";
  const onDisk = () => join(session().home.dataHome, APP_IDENTIFIER, FOLDER, NAME);

  it("writes a file in the app's data directory that the disk then holds", async () => {
    expect(await call("writeNote", FOLDER, NAME, TEXT)).toEqual({
      before: false,
      after: true,
      stat: { isFile: true, isDirectory: false, size: Buffer.byteLength(TEXT), mtimeIsNumber: true },
      folder: true,
    });
    expect(readFileSync(onDisk(), "utf8")).toBe(TEXT);
  });

  it("writes a Blob's bytes (the engine cannot send a Blob to the shell as it is)", async () => {
    expect(await call("writeBlob", "blobs", "photo.heic", TEXT)).toBe(Buffer.byteLength(TEXT));
    expect(readFileSync(join(session().home.dataHome, APP_IDENTIFIER, "blobs", "photo.heic"), "utf8")).toBe(TEXT);
  });

  it("reads the file as text, bytes and lines, and lists its folder", async () => {
    // Bytes that are not UTF-8 come back as they are, and as U+FFFD in text; NUL is kept.
    const bytes = Buffer.concat([Buffer.from(TEXT), Buffer.from([0xff, 0x00, 0x21])]);
    writeFileSync(onDisk(), bytes);
    writeFileSync(join(onDisk(), "..", "other.bin"), "x");
    expect(await call("readNote", onDisk())).toEqual({
      text: `${TEXT}\ufffd\0!`,
      bytes: Array.from(bytes),
      lines: ["첫 줄", "second line", "third ✓\ufffd\0!"],
      listing: [
        { name: NAME, isFile: true },
        { name: "other.bin", isFile: true },
      ],
    });
  });

  it("removes the file: it is gone from the disk and the shell says so", async () => {
    const answer = await call<{ exists: boolean; stat: Outcome<unknown>; read: Outcome<string> }>(
      "removeNote",
      FOLDER,
      NAME,
    );
    expect(answer.exists).toBe(false);
    expect(answer.stat).toMatchObject({ ok: false, error: textMatching(/No such file or directory/) });
    expect(answer.read).toMatchObject({ ok: false, error: textMatching(/No such file or directory/) });
    expect(existsSync(onDisk())).toBe(false);
  });

  it("writes, seeks and reads through file handles, and a closed handle is refused", async () => {
    const file = join(session().home.dataHome, APP_IDENTIFIER, FOLDER, "handles.txt");
    expect(await call("fileHandles", file, "abcdefgh")).toEqual({
      written: 8,
      head: [...Buffer.from("abcd")],
      fromEnd: 5,
      tail: [...Buffer.from("fgh")],
      atEnd: [],
      back: 1,
      again: [...Buffer.from("bc")],
      closedTwice: { ok: true, value: null },
      afterClose: { ok: false, error: textMatching(/^unknown file handle \d+$/) },
    });
    expect(readFileSync(file, "utf8")).toBe("abcdefgh");
  });

  it.each([
    { name: "an empty file", bytes: "", lines: [] },
    { name: "a last line with its end", bytes: "a\n", lines: ["a"] },
    { name: "an empty line between two", bytes: "a\n\nb", lines: ["a", "", "b"] },
    { name: "CRLF and a lone CR", bytes: "a\r\nb\rc\r\n", lines: ["a", "b\rc"] },
  ])("splits $name into lines", async ({ bytes, lines }) => {
    const file = join(session().home.dataHome, APP_IDENTIFIER, FOLDER, "lines.txt");
    writeFileSync(file, bytes);
    expect(await call("linesOf", file)).toEqual({ lines, text: bytes, length: bytes.length });
  });

  it("takes a broken link as missing, lists it as a link, and removes the link itself", async () => {
    const link = join(session().home.dataHome, APP_IDENTIFIER, FOLDER, "dangling");
    symlinkSync(join(session().home.work, "no-such-target"), link);
    const answer = await call<Record<string, unknown>>("entryThenRemove", link);
    expect(answer).toMatchObject({
      exists: false,
      stat: { ok: false, error: `cannot stat ${link}: it is a broken symbolic link` },
      entry: { name: "dangling", isSymlink: true, isFile: false, isDirectory: false },
      remove: { ok: true },
    });
    expect(() => lstatSync(link)).toThrow(/ENOENT/);
  });

  it("stops reading lines when the reader leaves early", async () => {
    const file = join(session().home.dataHome, APP_IDENTIFIER, FOLDER, "long.txt");
    writeFileSync(file, Array.from({ length: 5000 }, (_, i) => `line ${i}`).join("\n"));
    expect(await call("firstLine", file)).toBe("line 0");
  });

  it.each([
    {
      name: "a relative path climbing out of the base directory",
      path: "../../../.bashrc",
      baseDir: "AppData",
      error: 'path must not contain ".." segments: ../../../.bashrc',
    },
    {
      name: "an absolute path with a base directory",
      path: "/etc/hostname",
      baseDir: "AppData",
      error: "path must be relative to the base directory: /etc/hostname",
    },
    { name: "a relative path without a base directory", path: "note.txt", error: "path must be absolute: note.txt" },
    {
      name: "an unknown base directory",
      path: "note.txt",
      baseDir: "Nowhere",
      error: "unknown or unavailable directory: Nowhere",
    },
  ])("refuses $name with the shell's text", async ({ path, baseDir, error }) => {
    const args: Json[] = baseDir === undefined ? [path] : [path, baseDir];
    expect(await call("readText", ...args)).toEqual({ ok: false, error });
  });

  it("reads a file in the program's cache folder, and the same file outside the program's folders not", async () => {
    const cached = join(session().home.cacheHome, APP_IDENTIFIER, "halvoren-open", "a1", "outside.txt");
    mkdirSync(dirname(cached), { recursive: true });
    writeFileSync(cached, "in the open cache");
    expect(await call("readText", cached)).toEqual({ ok: true, value: "in the open cache" });
    const outside = join(session().home.work, "outside.txt");
    writeFileSync(outside, "outside the home");
    expect(await call("readText", outside)).toEqual({
      ok: false,
      error: `path not allowed on the configured scope: ${outside}`,
    });
  });
});

describe("sql", () => {
  it("loads halvoren.db, binds values by position, selects them back and closes", async () => {
    const answer = await call<Record<string, unknown>>("sqlRoundTrip", [
      ["민지 ✓", 1.5, true, { tags: ["a", 1] }, null],
      ["it's; DROP TABLE probe_values --", 0.5, false, [1, 2], null],
    ]);
    expect(answer).toEqual({
      path: "sqlite:halvoren.db",
      // The last insert id is the connection's: the migrations' inserts count.
      created: including({ rowsAffected: 0 }),
      inserts: [
        { rowsAffected: 1, lastInsertId: 1 },
        { rowsAffected: 1, lastInsertId: 2 },
      ],
      updated: { rowsAffected: 1, lastInsertId: 2 },
      selected: [
        { id: 1, label: "민지 ✓", amount: 3, flag: 1, flag_type: "integer", extra: '{"tags":["a",1]}', missing: null },
        {
          id: 2,
          label: "it's; DROP TABLE probe_values --",
          amount: 0.5,
          flag: 0,
          flag_type: "integer",
          extra: "[1,2]",
          missing: null,
        },
      ],
      kinds: [{ blob: [0, 255, 16], whole: 7, real: 1.5, empty: null, text: "x" }],
      wrong: { ok: false, error: textMatching(/no such table: no_such_table/) },
      closed: true,
      closedAgain: false,
      unknownKind: { ok: false, error: textMatching(/postgres:\/\/localhost\/halvoren/) },
      afterClose: { ok: false, error: "database sqlite:halvoren.db is not loaded" },
    });
    // The rows are in the program's own database file.
    const file = join(session().home.configHome, APP_IDENTIFIER, "halvoren.db");
    expect(await querySqlite(file, "SELECT label, flag FROM probe_values ORDER BY id")).toEqual([
      { label: "민지 ✓", flag: 1 },
      { label: "it's; DROP TABLE probe_values --", flag: 0 },
    ]);
  });
});

describe("http", () => {
  interface Seen {
    method: string;
    path: string;
    headers: http.IncomingHttpHeaders;
    body: string;
  }
  const BIG = Buffer.from(Array.from({ length: 700 * 1024 }, (_, i) => (i * 7 + (i >> 10)) % 256));
  // Ports of the local profile's web site and update server.
  const WEB_SITE_PORT = 8083;
  const CLOSED_SERVER_PORT = 8084;
  let server: http.Server;
  let base: string;
  let other: http.Server;
  let otherPort: number;
  let otherHits = 0;
  const seen: Seen[] = [];
  // Paths whose response the client gave up before it was finished.
  const abandoned: string[] = [];
  const timers = new Set<NodeJS.Timeout>();
  const later = (ms: number, work: () => void) => {
    const timer = setTimeout(() => {
      timers.delete(timer);
      work();
    }, ms);
    timers.add(timer);
  };

  function fnv1a(bytes: Buffer): number {
    let hash = 0x811c9dc5;
    for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
    return hash;
  }

  beforeAll(async () => {
    server = http.createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (chunk: Buffer) => chunks.push(chunk));
      req.on("end", () => {
        const path = req.url ?? "/";
        seen.push({ method: req.method ?? "", path, headers: req.headers, body: Buffer.concat(chunks).toString() });
        if (path === "/hello") {
          res.writeHead(200, "Fine Thanks", { "Content-Type": "text/plain; charset=utf-8", "X-Probe": "loopback" });
          res.end("hello from loopback");
        } else if (path === "/echo") {
          res.writeHead(201, { "Content-Type": "application/json" });
          res.end(JSON.stringify({ method: req.method, body: Buffer.concat(chunks).toString() }));
        } else if (path === "/big") {
          res.writeHead(200, { "Content-Type": "application/octet-stream" });
          res.end(BIG);
        } else if (path === "/moved") {
          res.writeHead(302, { Location: "/hello" });
          res.end();
        } else if (path === "/slow-head" || path === "/slow-body") {
          res.on("close", () => {
            if (!res.writableFinished) abandoned.push(path);
          });
          if (path === "/slow-body") {
            res.writeHead(200, { "Content-Type": "application/octet-stream" });
            res.write(Buffer.alloc(1000, 1));
          }
          // Long enough that an abort which does not work cannot pass for one that does.
          later(30_000, () => {
            if (!res.headersSent) res.writeHead(200);
            res.end("late");
          });
        } else if (path === "/empty") {
          res.writeHead(204);
          res.end();
        } else {
          res.writeHead(404, { "Content-Type": "text/plain" });
          res.end("no such thing");
        }
      });
    });
    // The shell reaches this machine's loopback network only at the
    // configured servers' origins: the server stands in for the public web
    // site, and the update server's port stays closed in this file.
    await new Promise<void>((resolve) => server.listen(WEB_SITE_PORT, "127.0.0.1", resolve));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    // A port of no configured server, with something listening on it.
    other = http.createServer((_req, res) => {
      otherHits++;
      res.end("never asked");
    });
    await new Promise<void>((resolve) => other.listen(0, "127.0.0.1", resolve));
    otherPort = (other.address() as AddressInfo).port;
  });
  afterAll(async () => {
    for (const timer of timers) clearTimeout(timer);
    for (const each of [server, other]) {
      each?.closeAllConnections();
      await new Promise<void>((resolve) => (each ? each.close(() => resolve()) : resolve()));
    }
  });

  const fetchCase = (request: FetchCase) => call<Outcome<FetchAnswer>>("fetchThroughShell", request as unknown as Json);

  it("GETs from a loopback server with the page's headers, answering status, reason, headers and body", async () => {
    const answer = await fetchCase({ url: `${base}/hello`, headers: { "X-From-Page": "probe" } });
    expect(answer).toMatchObject({
      ok: true,
      value: {
        status: 200,
        statusText: "Fine Thanks",
        url: `${base}/hello`,
        text: "hello from loopback",
        headers: including({ "content-type": "text/plain; charset=utf-8" }),
      },
    });
    expect(seen.at(-1)).toMatchObject({ method: "GET", path: "/hello", headers: { "x-from-page": "probe" } });
  });

  it("POSTs a UTF-8 body with its content type", async () => {
    const answer = await fetchCase({
      url: `${base}/echo`,
      method: "POST",
      headers: { "Content-Type": "text/plain; charset=utf-8" },
      body: "안녕 ✓",
    });
    expect(answer).toMatchObject({ ok: true, value: { status: 201, text: '{"method":"POST","body":"안녕 ✓"}' } });
    expect(seen.at(-1)?.headers["content-type"]).toBe("text/plain; charset=utf-8");
  });

  it("POSTs a form with its URL-encoded content type", async () => {
    const answer = await fetchCase({ url: `${base}/echo`, method: "POST", form: { q: "민지 & co", n: "1" } });
    expect(answer).toMatchObject({ ok: true, value: { status: 201 } });
    expect(seen.at(-1)).toMatchObject({
      body: "q=%EB%AF%BC%EC%A7%80+%26+co&n=1",
      headers: { "content-type": "application/x-www-form-urlencoded;charset=UTF-8" },
    });
  });

  it.each([
    { during: "head", path: "/slow-head" },
    { during: "body", path: "/slow-body" },
  ])(
    "an abort while waiting for the $during rejects at once and ends the request at the server",
    async ({ during, path }) => {
      const answer = await call<Record<string, unknown>>("abortedFetch", `${base}${path}`, during, 200);
      // The abort's own reason: the web engine's AbortError.
      const failed = { ok: false, error: textMatching(/^AbortError: /) };
      expect(answer).toMatchObject(during === "head" ? { fetched: failed } : { firstBytes: 1000, rest: failed });
      expect(answer.ms).toBeLessThan(15_000);
      await waitFor(() => abandoned.includes(path), { timeoutMs: 3_000, what: `the server to see ${path} given up` });
    },
  );

  it("streams a body of several chunks whole", async () => {
    const answer = await fetchCase({ url: `${base}/big` });
    expect(answer).toMatchObject({ ok: true, value: { status: 200, length: BIG.length, fnv: fnv1a(BIG) } });
  });

  it.each([
    { name: "follows a redirect and reports the final URL", path: "/moved", status: 200, final: "/hello" },
    { name: "answers 204 with no body", path: "/empty", status: 204, final: "/empty" },
    { name: "answers 404 as a response, not a failure", path: "/nowhere", status: 404, final: "/nowhere" },
  ])("$name", async ({ path, status, final }) => {
    const answer = await fetchCase({ url: `${base}${path}` });
    expect(answer).toMatchObject({ ok: true, value: { status, url: `${base}${final}` } });
  });

  it("refuses a redirect when the page said so", async () => {
    expect(await fetchCase({ url: `${base}/moved`, redirect: "error" })).toEqual({
      ok: false,
      error: `${base}/moved answered the redirect 302, and redirects were refused`,
    });
  });

  it("refuses a URL that is not HTTP with the shell's scope text", async () => {
    expect(await fetchCase({ url: "ftp://127.0.0.1/file" })).toEqual({
      ok: false,
      error: "url not allowed on the configured scope: ftp://127.0.0.1/file",
    });
  });

  it("rejects when nothing listens", async () => {
    const answer = await fetchCase({ url: `http://127.0.0.1:${CLOSED_SERVER_PORT}/x` });
    expect(answer).toMatchObject({ ok: false, error: textMatching(/refused/i) });
  });

  it.each([
    { name: "another loopback port", host: "127.0.0.1", what: "127.0.0.1" },
    { name: "the configured server's port under the name localhost", host: "localhost", what: "localhost" },
  ])("refuses $name and sends nothing", async ({ host, what }) => {
    const port = host === "localhost" ? WEB_SITE_PORT : otherPort;
    const url = `http://${host}:${port}/x`;
    const before = seen.length;
    expect(await fetchCase({ url })).toEqual({
      ok: false,
      error: `url not allowed: ${url} leads to ${what}, a loopback or link-local address that only the program's own servers may use`,
    });
    expect(otherHits).toBe(0);
    expect(seen.length).toBe(before);
  });
});

describe("event", () => {
  it.each([
    { via: "emit", payload: { id: "m1", text: "안녕 </script>" } },
    { via: "emitTo main", payload: [1, 2.5, null, "✓"] },
  ])(
    "$via: the listener gets each event once per send, once gets the first, none after unlisten",
    async ({ via, payload }) => {
      const event = `probe:${via.replace(/\W/g, "-")}`;
      expect(await call("eventRoundTrip", event, payload, via)).toEqual({
        seen: [
          { event, payload },
          { event, payload },
        ],
        onceSeen: [payload],
        afterUnlisten: [],
      });
    },
  );

  it("an event sent to another window does not reach this one", async () => {
    expect(await call("eventRoundTrip", "probe:elsewhere", 1, "emitTo fulltext")).toEqual({
      seen: [],
      onceSeen: [],
      afterUnlisten: [],
    });
  });
});

describe("window", () => {
  it("is the main window, visible at its configured size, the only one", async () => {
    const screen = { size: { width: 1280, height: 1024 }, position: { x: 0, y: 0 }, scaleFactor: 1 };
    const monitor = {
      ...screen,
      name: expect.toSatisfy((name) => name === null || typeof name === "string") as string | null,
    };
    expect(await call("windowInfo")).toEqual({
      label: "main",
      flags: {
        minimized: false,
        maximized: false,
        fullscreen: false,
        decorated: true,
        resizable: true,
        closable: true,
        enabled: true,
      },
      scaleFactor: 1,
      theme: "light",
      currentMonitor: monitor,
      primaryMonitor: monitor,
      monitors: [monitor],
      monitorAtOrigin: monitor,
      webviewLabel: "main",
      title: "Halvoren",
      visible: true,
      innerSize: { width: 1000, height: 700 },
      windows: ["main"],
      webviews: ["main"],
    });
  });

  it("WebviewWindow opens a second window, refuses another of the same label, and reports each to its own object", async () => {
    const label = "gallery-1700000000001";
    const answer = await call("secondWindow", label, "Gallery probe");
    expect(answer).toEqual({
      first: [
        { event: "shell://created", payload: { label } },
        { event: "shell://destroyed", payload: { label } },
      ],
      duplicate: [
        { event: "shell://error", payload: { label, error: `a window with the label ${label} already exists` } },
      ],
      listed: ["main", label],
      found: label,
      title: "Gallery probe",
      after: ["main"],
    });
  });

  it("takes a new title that the X server shows", async () => {
    const title = "Probe 제목 ✓";
    try {
      expect(await call("setTitle", title)).toBe(title);
      await waitFor(async () => (await mappedWindows(session().env, "^Probe ")).length === 1, {
        timeoutMs: 5_000,
        what: "the X window to carry the new title",
      });
    } finally {
      expect(await call("setTitle", "Halvoren")).toBe("Halvoren");
    }
  });
});

describe("deep link", () => {
  it("has no current link when started without one", async () => {
    expect(await call("deepLinkCurrent")).toBeNull();
  });
});

describe("autostart", () => {
  it("is on after a fresh profile's first run; disable removes the XDG autostart entry, enable writes it", async () => {
    const entry = join(session().home.configHome, "autostart", `${APP_IDENTIFIER}.desktop`);
    expect(await call("autostartStep", "none")).toBe(true);
    expect(existsSync(entry)).toBe(true);

    expect(await call("autostartStep", "disable")).toBe(false);
    expect(existsSync(entry)).toBe(false);
    // Disabling what is off is no error.
    expect(await call("autostartStep", "disable")).toBe(false);

    expect(await call("autostartStep", "enable")).toBe(true);
    const text = readFileSync(entry, "utf8");
    expect(text).toContain("[Desktop Entry]");
    expect(text).toMatch(/^Name=Halvoren$/m);
    expect(text).toContain(`\nExec=${programBinary()} --hidden\n`);
  });
});

describe("notification", () => {
  it("has permission where a notification service runs", async () => {
    expect(await call("notificationPermission")).toEqual({ granted: true, requested: "granted" });
  });

  it("shows a notification at the session's service, answers its id and lists it until cancelled", async () => {
    const recorded = () =>
      session()
        .notifications?.calls()
        .filter((c) => c.summary.startsWith("probe")) ?? [];
    const first = await call<{ id: number; active: unknown[] }>("notify", { title: "probe one", body: "첫 알림" });
    const calls = await waitFor(() => (recorded().length === 1 ? recorded() : null), {
      timeoutMs: 10_000,
      what: "the Notify call at the recorder",
    });
    expect(calls[0]).toMatchObject({ app_name: "Halvoren", summary: "probe one", body: "첫 알림" });
    // Without an id of the page's own, the service's id is the notification's.
    expect(first.id).toBe(calls[0].id);
    expect(first.active).toContainEqual({ id: calls[0].id, title: "probe one", body: "첫 알림" });

    const second = await call<{ id: string; active: unknown[] }>("notify", {
      id: "probe-2",
      title: "probe two",
      body: "둘",
    });
    expect(second.id).toBe("probe-2");
    expect(second.active).toContainEqual({ id: "probe-2", title: "probe two", body: "둘" });

    const left = await call<unknown[]>("cancelNotifications", [first.id, "probe-2", "never-shown"]);
    expect(left).not.toContainEqual(including({ id: first.id }));
    expect(left).not.toContainEqual(including({ id: "probe-2" }));
  });
});

describe("window state", () => {
  it("saves the main window's geometry to its file on request and restores known windows only", async () => {
    const file = join(session().home.configHome, APP_IDENTIFIER, ".window-state.json");
    // Let the save that follows the window's own changes happen first.
    await sleep(1500);
    rmSync(file, { force: true });

    expect(await call("windowState")).toEqual({
      filename: ".window-state.json",
      restoreMain: { ok: true, value: null },
      restoreUnknown: { ok: false, error: "window not found: no-such-window" },
    });
    const saved = await waitFor(() => (existsSync(file) ? (JSON.parse(readFileSync(file, "utf8")) as unknown) : null), {
      timeoutMs: 5_000,
      what: `${file} to be written`,
    });
    expect(saved).toMatchObject({ main: { width: 1000, height: 700, maximized: false, fullscreen: false } });
  });
});
