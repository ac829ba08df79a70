// One update check: what the self-update extension can install, and what
// the API server says is current and oldest allowed. It never fails: any
// failure leaves the update state as it was, silently, and the next hourly
// check tries again.
import { versionCheckUrl } from "../../server/serverConfig";
import type { Update } from "../../shell/updater";
import type { AppContext, UpdateInfo } from "../appContext";
import { compareVersions } from "./compareVersions";
import { setInstallableUpdate } from "./installable";
import { releaseUrl } from "./releaseUrl";
import { forgetNewerRelease, postponedVersion, rememberNewerRelease } from "./updateMemory";

interface Release extends UpdateInfo {
  minVersion: string;
}

async function findInstallable(): Promise<Update | null> {
  try {
    const updater = await import("../../shell/updater");
    return await updater.check();
  } catch {
    // Update server unreachable, signature key missing, outside the shell:
    // the prompts offer the download page instead.
    return null;
  }
}

async function programVersion(): Promise<string> {
  const app = await import("../../shell/app");
  return app.getVersion();
}

function optionalText(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

/** The answer's release, or null when it lacks one with a version and a minimum version. */
function readRelease(body: unknown): Release | null {
  if (typeof body !== "object" || body === null) return null;
  const release: unknown = (body as { release?: unknown }).release;
  if (typeof release !== "object" || release === null) return null;
  const fields = release as Record<string, unknown>;
  const { version, min_version: minVersion } = fields;
  if (typeof version !== "string" || typeof minVersion !== "string" || minVersion === "") return null;
  return {
    version,
    minVersion,
    updateMessage: optionalText(fields.update_message),
    updateUrl: releaseUrl(fields.update_url),
  };
}

async function check(app: AppContext): Promise<void> {
  const installable = await findInstallable();
  const answer = await app.services.fetch(versionCheckUrl());
  if (!answer.ok) return;
  const release = readRelease(await answer.json());
  if (release === null) return;
  const current = await programVersion();

  const { minVersion, ...info } = release;
  setInstallableUpdate(app, installable);
  const store = app.stores.update;
  const newer = compareVersions(current, info.version) < 0;
  if (compareVersions(current, minVersion) < 0) store.update({ forced: info });
  else if (newer && postponedVersion() !== info.version) store.update({ optional: info });

  if (newer) {
    store.update({ available: { version: info.version } });
    rememberNewerRelease(info, Date.now());
  } else {
    store.update({ available: null });
    forgetNewerRelease();
  }
}

export async function checkForUpdate(app: AppContext): Promise<void> {
  try {
    await check(app);
  } catch {
    // Nothing to tell anyone: the state stays as the last good check left it.
  }
}
