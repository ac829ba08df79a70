// A page for the update tests: the fake bridge (program version, the
// self-update extension, the opener and the restarts), web storage in
// memory, a window-open recorder and a scripted answer of the API server's
// version check. Test-only.
import { vi } from "vitest";
import { MemoryStorage } from "../../../server/testing/memoryStorage";
import { FakeShell, installFakeShell } from "../../../shell/testing/fakeShell";
import { createAppContext, type AppContext } from "../../appContext";
import { defaultServices } from "../../services";

export const FOUND_UPDATE = {
  rid: 7,
  currentVersion: "1.0.60",
  version: "1.0.61",
  date: null,
  body: null,
  rawJson: {},
};

export interface ReleaseFields {
  version?: string;
  min_version?: string;
  update_message?: string;
  update_url?: unknown;
}

export type VersionAnswer = () => Promise<Response>;

export function releaseAnswer(release: ReleaseFields): VersionAnswer {
  return () => Promise.resolve(Response.json({ release }));
}

export interface Testbed {
  app: AppContext;
  shell: FakeShell;
  local: MemoryStorage;
  session: MemoryStorage;
  /** The URLs the version check asked. */
  fetched: string[];
  /** What the next version checks answer. */
  answer: VersionAnswer;
  /** The URLs given to window.open, with their target. */
  windowOpened: [string, string | undefined][];
  /** The URLs given to the opener extension. */
  opened(): string[];
  remove(): void;
}

export function updateTestbed(options: { version?: string; update?: object | null } = {}): Testbed {
  const shell = new FakeShell()
    .handle("plugin:app|version", () => options.version ?? "1.0.60")
    .handle("plugin:updater|check", () => (options.update === undefined ? FOUND_UPDATE : options.update))
    .handle("plugin:opener|open_url", () => null);
  const uninstall = installFakeShell(shell);
  const windowOpened: [string, string | undefined][] = [];
  Object.assign(window, {
    open: (url: string, target?: string) => {
      windowOpened.push([url, target]);
      return null;
    },
  });
  const local = new MemoryStorage();
  const session = new MemoryStorage();
  vi.stubGlobal("localStorage", local);
  vi.stubGlobal("sessionStorage", session);
  const fetched: string[] = [];
  const bed: Testbed = {
    app: createAppContext({
      ...defaultServices(),
      fetch: (url) => {
        fetched.push(url);
        return bed.answer();
      },
    }),
    shell,
    local,
    session,
    fetched,
    answer: releaseAnswer({ version: "1.0.60", min_version: "1.0.0" }),
    windowOpened,
    opened: () => shell.callsOf("plugin:opener|open_url").map((call) => String(call.args.url)),
    remove: () => {
      uninstall();
      vi.unstubAllGlobals();
    },
  };
  return bed;
}
