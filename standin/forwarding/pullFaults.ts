// Pull failures played on demand: the next pulls answer some or all of their
// entries as failed with a chosen error code, as the real unit does while a
// publisher's tracks are not ready or are gone.
import type { Uuid } from "../records.ts";

export interface PullFaultRule {
  errorCode: string;
  /** How many pulls it applies to, then it lapses; 1 when absent. */
  times?: number;
  /** Only entries of this track name fail; every entry when absent. */
  trackName?: string;
  /** Only this user's pulls; everyone's when absent. */
  userId?: Uuid;
}

interface ActiveRule {
  errorCode: string;
  remaining: number;
  trackName: string | undefined;
  userId: Uuid | undefined;
}

export class PullFaults {
  private rules: ActiveRule[] = [];

  add(rule: PullFaultRule): void {
    this.rules.push({
      errorCode: rule.errorCode,
      remaining: rule.times ?? 1,
      trackName: rule.trackName,
      userId: rule.userId?.toLowerCase(),
    });
  }

  clear(): void {
    this.rules = [];
  }

  /**
   * The rule that one pull of the user meets, counted as used; answers per
   * track name the error code to fail it with, or null for a pull that runs.
   */
  takeFor(userId: Uuid): ((trackName: string) => string | null) | null {
    const rule = this.rules.find((candidate) => candidate.userId === undefined || candidate.userId === userId);
    if (rule === undefined) return null;
    rule.remaining -= 1;
    if (rule.remaining <= 0) this.rules = this.rules.filter((candidate) => candidate !== rule);
    return (trackName) => (rule.trackName === undefined || rule.trackName === trackName ? rule.errorCode : null);
  }
}
