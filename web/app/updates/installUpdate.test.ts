// Installing: the download page when the program cannot install, progress
// from the extension's events, the restart and its fallback, and that only
// http(s) URLs of the server ever reach the opener or window-open.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { shellFailure } from "../../shell/core";
import { checkForUpdate } from "./checkForUpdate";
import { showForcedUpdate } from "./forcedUpdate";
import { installUpdate } from "./installUpdate";
import { openDownloadPage } from "./openDownloadPage";
import { downloadPageUrl } from "./releaseUrl";
import { FOUND_UPDATE, releaseAnswer, updateTestbed, type Testbed } from "./testing/testbed";

const RELEASE_URL = "https://example.test/releases/1.0.61";
const DOWNLOAD = "plugin:updater|download";
const INSTALL = "plugin:updater|install";
const REFUSED = "updates are installed only into the packaged program (installed under /usr)";

let bed: Testbed;

beforeAll(async () => {
  await Promise.all([
    import("../../shell/updater"),
    import("../../shell/app"),
    import("../../shell/opener"),
    import("../../shell/process"),
  ]);
});
afterEach(() => {
  bed.remove();
  vi.restoreAllMocks();
});

/** A page whose last check found `found` (an installable update or none) and release 1.0.61. */
async function checked(found: object | null, updateUrl?: string): Promise<Testbed> {
  bed = updateTestbed({ update: found });
  bed.answer = releaseAnswer({ version: "1.0.61", min_version: "1.0.0", update_url: updateUrl });
  await checkForUpdate(bed.app);
  return bed;
}

function progressEvents(...events: object[]): () => null {
  return () => {
    for (const event of events) bed.shell.emit("updater://progress", { rid: 7, ...event });
    return null;
  };
}

describe("installUpdate", () => {
  it.each([
    ["the release's URL", RELEASE_URL, RELEASE_URL],
    ["the web site's download page", undefined, downloadPageUrl()],
  ])("with nothing installable opens %s", async (_name, url, opened) => {
    await checked(null, url);
    expect(bed.app.stores.update.get().installable).toBe(false);
    await installUpdate(bed.app, bed.app.stores.update.get().optional?.updateUrl);
    expect(bed.opened()).toEqual([opened]);
    expect(bed.shell.callsOf(DOWNLOAD)).toEqual([]);
  });

  it.each<[string, object[], number[]]>([
    [
      "a known total",
      [
        { event: "Started", contentLength: 200 },
        { event: "Progress", chunkLength: 50 },
        { event: "Progress", chunkLength: 100 },
      ],
      [0, 0.25, 0.75],
    ],
    [
      "no total",
      [
        { event: "Started", contentLength: null },
        { event: "Progress", chunkLength: 50 },
      ],
      [0],
    ],
    [
      "more bytes than announced",
      [
        { event: "Started", contentLength: 100 },
        { event: "Progress", chunkLength: 80 },
        { event: "Progress", chunkLength: 80 },
      ],
      [0, 0.8, 1],
    ],
    [
      "a chunk without a length",
      [{ event: "Started", contentLength: 100 }, { event: "Progress" }, { event: "Progress", chunkLength: 10 }],
      [0, 0.1],
    ],
  ])("follows the download's progress with %s, then restarts visibly", async (_name, events, seen) => {
    await checked(FOUND_UPDATE);
    const progress: number[] = [];
    bed.app.stores.update.subscribe(() => {
      const { installing, progress: now } = bed.app.stores.update.get();
      if (installing && progress.at(-1) !== now) progress.push(now);
    });
    bed.shell.handle(DOWNLOAD, progressEvents(...events, { event: "Finished" })).handle(INSTALL, () => null);
    bed.shell.handle("relaunch_visible", () => null);

    await installUpdate(bed.app, RELEASE_URL);

    expect(progress).toEqual(seen);
    expect(bed.shell.calls.map((call) => call.cmd).slice(-3)).toEqual([DOWNLOAD, INSTALL, "relaunch_visible"]);
    expect(bed.shell.callsOf(DOWNLOAD)[0]?.args).toEqual({ rid: 7 });
    expect(bed.shell.callsOf("plugin:process|restart")).toEqual([]);
    expect(bed.opened()).toEqual([]);
  });

  it("restarts through the process extension when relaunch_visible fails", async () => {
    await checked(FOUND_UPDATE);
    bed.shell.handle(DOWNLOAD, () => null).handle(INSTALL, () => null);
    bed.shell.handle("relaunch_visible", () => shellFailure("relaunch_visible could not restart the program"));
    bed.shell.handle("plugin:process|restart", () => null);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await installUpdate(bed.app);
    expect(bed.shell.callsOf("plugin:process|restart")).toHaveLength(1);
    expect(bed.opened()).toEqual([]);
  });

  it.each<[string, (b: Testbed) => void]>([
    ["the download fails", (b) => b.shell.handle(DOWNLOAD, () => shellFailure("the signature does not verify"))],
    [
      "the install is refused",
      (b) => b.shell.handle(DOWNLOAD, () => null).handle(INSTALL, () => shellFailure(REFUSED)),
    ],
    [
      "neither restart works",
      (b) =>
        b.shell
          .handle(DOWNLOAD, () => null)
          .handle(INSTALL, () => null)
          .handle("relaunch_visible", () => shellFailure("no"))
          .handle("plugin:process|restart", () => shellFailure("no")),
    ],
  ])("opens the download page with the release's URL when %s", async (_name, arrange) => {
    await checked(FOUND_UPDATE, RELEASE_URL);
    arrange(bed);
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const prompt = bed.app.stores.update.get().optional;

    await installUpdate(bed.app, prompt?.updateUrl);

    expect(bed.app.stores.update.get().installing).toBe(false);
    expect(bed.opened()).toEqual([RELEASE_URL]);
    expect(errors.mock.calls[0]?.[0]).toBe("[Updater] install failed:");
  });

  it("starts one installation at a time", async () => {
    await checked(FOUND_UPDATE);
    let finish: () => void = () => {};
    bed.shell.handle(DOWNLOAD, () => new Promise<null>((resolve) => (finish = () => resolve(null))));
    bed.shell.handle(INSTALL, () => null).handle("relaunch_visible", () => null);
    const first = installUpdate(bed.app);
    await vi.waitFor(() => expect(bed.shell.callsOf(DOWNLOAD)).toHaveLength(1));
    await installUpdate(bed.app);
    finish();
    await first;
    expect(bed.shell.callsOf(DOWNLOAD)).toHaveLength(1);
    expect(bed.opened()).toEqual([]);
  });
});

describe("openDownloadPage", () => {
  it("falls back to window-open in a new browsing context when the opener fails", async () => {
    bed = updateTestbed();
    bed.shell.handle("plugin:opener|open_url", () => shellFailure("no handler for https"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await openDownloadPage(RELEASE_URL);
    expect(bed.windowOpened).toEqual([[RELEASE_URL, "_blank"]]);
    expect(warn.mock.calls[0]?.[0]).toBe("[Updater] openUrl failed, fallback to window.open:");
  });
});

describe("the server's update URL", () => {
  const sources = {
    "the version answer": async (url: unknown) => {
      bed.answer = releaseAnswer({ version: "1.0.61", min_version: "1.0.61", update_url: url });
      await checkForUpdate(bed.app);
    },
    "the upgrade push": (url: unknown) => showForcedUpdate(bed.app, "1.0.61", url as string),
  };

  it.each(
    Object.keys(sources).flatMap((source) =>
      [
        ["javascript:alert(document.cookie)", undefined],
        ["file:///etc/passwd", undefined],
        ["data:text/html,<script>alert(1)</script>", undefined],
        ["shell://localhost/index.html", undefined],
        ["/download/1.0.61", undefined],
        ["example.test/download", undefined],
        ["not a url at all", undefined],
        [42, undefined],
        ["https://example.test/r?v=1.0.61", "https://example.test/r?v=1.0.61"],
        ["  http://127.0.0.1:8083/download ", "http://127.0.0.1:8083/download"],
      ].map(([url, kept]) => [source, url, kept] as const),
    ),
  )("from %s: %j is kept as %j", async (source, url, kept) => {
    bed = updateTestbed({ update: null });
    await sources[source as keyof typeof sources](url);
    const forced = bed.app.stores.update.get().forced;
    expect(forced?.updateUrl).toBe(kept);

    // Whatever came in, only an http(s) URL reaches the opener and window-open.
    bed.shell.handle("plugin:opener|open_url", () => shellFailure("no browser"));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await installUpdate(bed.app, forced?.updateUrl);
    const expected = kept ?? downloadPageUrl();
    expect(bed.opened()).toEqual([expected]);
    expect(bed.windowOpened).toEqual([[expected, "_blank"]]);
  });

  it("is checked again at the door of openDownloadPage", async () => {
    bed = updateTestbed();
    await openDownloadPage("javascript:alert(1)");
    expect(bed.opened()).toEqual([downloadPageUrl()]);
  });
});
