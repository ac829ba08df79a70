// The rules of pulling other participants' tracks: when a pull is tried
// again, after how long, and which failed entries deserve another try; and
// the chain that keeps pulls strictly one after another.

export interface PullTrack {
  session_id: string;
  track_name: string;
}

export interface FailedPull extends PullTrack {
  error_code?: string | number | null;
}

export const PULL_RETRY_DELAYS_MS = [600, 1200, 2000, 4000, 7000] as const;
/** Attempts are numbered from 0: one numbered this high is not retried. */
export const PULL_MAX_ATTEMPTS = 20;
/** The forwarding unit has not got the track yet: it may have it shortly. */
export const RETRYABLE_PULL_ERRORS: readonly string[] = ["not_found_track_error", "empty_track_error"];

export function pullRetryDelay(attempt: number): number {
  return PULL_RETRY_DELAYS_MS[Math.min(attempt, PULL_RETRY_DELAYS_MS.length - 1)];
}

/** The track list of a pull of every named track of one session. */
export function pullFrom(sessionId: string, trackNames: readonly string[]): PullTrack[] {
  return trackNames.map((track_name) => ({ session_id: sessionId, track_name }));
}

export function retryableFailures(failed: readonly FailedPull[]): PullTrack[] {
  return failed
    .filter((entry) => {
      const code = entry.error_code;
      return code === undefined || code === null || code === "" || RETRYABLE_PULL_ERRORS.includes(String(code));
    })
    .map(({ session_id, track_name }) => ({ session_id, track_name }));
}

/** Runs queued tasks one after another; a failing task is logged and the chain goes on. */
export class TaskChain {
  private tail: Promise<void> = Promise.resolve();

  queue(task: () => Promise<void>): Promise<void> {
    this.tail = this.tail.then(task).catch((error: unknown) => console.error("[meeting] task failed", error));
    return this.tail;
  }
}
