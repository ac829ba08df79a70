// A throw-away home with its XDG directories, so the program under test
// never sees the developer's configuration, keyring or autostart entries.
import { chmodSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface TempHome {
  root: string;
  home: string;
  configHome: string;
  dataHome: string;
  cacheHome: string;
  runtimeDir: string;
  // Harness files: logs, the bus socket, the notification record.
  work: string;
  env: Record<string, string>;
  remove(): void;
}

export function createTempHome(prefix = "halvoren-e2e-"): TempHome {
  const root = mkdtempSync(join(tmpdir(), prefix));
  const home = join(root, "home");
  const configHome = join(home, ".config");
  const dataHome = join(home, ".local", "share");
  const cacheHome = join(home, ".cache");
  const runtimeDir = join(root, "run");
  const work = join(root, "work");
  for (const dir of [configHome, dataHome, cacheHome, runtimeDir, work]) mkdirSync(dir, { recursive: true });
  // Programs refuse a runtime directory that others may read.
  chmodSync(runtimeDir, 0o700);
  return {
    root,
    home,
    configHome,
    dataHome,
    cacheHome,
    runtimeDir,
    work,
    env: {
      HOME: home,
      XDG_CONFIG_HOME: configHome,
      XDG_DATA_HOME: dataHome,
      XDG_CACHE_HOME: cacheHome,
      XDG_RUNTIME_DIR: runtimeDir,
    },
    remove() {
      rmSync(root, { recursive: true, force: true });
    },
  };
}
