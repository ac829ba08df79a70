// Self-update: asking the update server for a newer release, downloading
// and verifying its package, installing it. Loaded on first use only.
import { expectNumber, invoke, isRecord, run, unexpectedAnswer } from "./core";
import { listen } from "./event";

export interface CheckOptions {
  /** Extra request headers for the update server. */
  headers?: Record<string, string>;
  /** Milliseconds the check may take. */
  timeout?: number;
  target?: string;
}

/** Progress of a download, in the order the shell reports it. */
export type DownloadEvent =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number; contentLength: number | null }
  | { event: "Finished" };

const PROGRESS_EVENT = "updater://progress";

function lengthOrNull(value: unknown): number | null {
  return typeof value === "number" ? value : null;
}

function toDownloadEvent(payload: Record<string, unknown>): DownloadEvent | null {
  switch (payload.event) {
    case "Started":
      return { event: "Started", contentLength: lengthOrNull(payload.contentLength) };
    case "Progress":
      return {
        event: "Progress",
        chunkLength: lengthOrNull(payload.chunkLength) ?? 0,
        contentLength: lengthOrNull(payload.contentLength),
      };
    case "Finished":
      return { event: "Finished" };
    default:
      return null;
  }
}

/** A newer release the shell found; its rid names it in later commands. */
export class Update {
  constructor(
    readonly rid: number,
    readonly currentVersion: string,
    readonly version: string,
    /** The release date, when the server gave one. */
    readonly date: string | null,
    /** The release notes, when the server gave them. */
    readonly body: string | null,
    readonly rawJson: Record<string, unknown>,
  ) {}

  /** Downloads and verifies the package, reporting progress to `onEvent`. */
  download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return this.withProgress("plugin:updater|download", onEvent);
  }

  /** Installs the downloaded package. */
  install(): Promise<void> {
    return run("plugin:updater|install", { rid: this.rid });
  }

  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return this.withProgress("plugin:updater|download_and_install", onEvent);
  }

  private async withProgress(cmd: string, onEvent?: (event: DownloadEvent) => void): Promise<void> {
    const unlisten =
      onEvent === undefined
        ? () => {}
        : await listen(PROGRESS_EVENT, ({ payload }) => {
            if (!isRecord(payload) || payload.rid !== this.rid) return;
            const event = toDownloadEvent(payload);
            if (event !== null) onEvent(event);
          });
    try {
      await run(cmd, { rid: this.rid });
    } finally {
      unlisten();
    }
  }
}

function text(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

/** Asks the update server; null when there is no newer release. */
export async function check(options: CheckOptions = {}): Promise<Update | null> {
  const cmd = "plugin:updater|check";
  const answer = await invoke(cmd, { ...options });
  if (answer === null) return null;
  if (!isRecord(answer) || typeof answer.version !== "string" || typeof answer.currentVersion !== "string") {
    return unexpectedAnswer(cmd, answer, "null or an update");
  }
  return new Update(
    expectNumber(cmd, answer.rid),
    answer.currentVersion,
    answer.version,
    text(answer.date),
    text(answer.body),
    isRecord(answer.rawJson) ? answer.rawJson : {},
  );
}
