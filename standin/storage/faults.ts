// Failures and slow answers the storage server plays on matching GETs, so
// tests can see how a download copes with a refusing or slow server.
export interface StorageFaultRule {
  /** Only requests whose object key contains this text. */
  pathContains?: string;
  /** Answer this error status (400..599) instead of the object. */
  status?: number;
  /** Send the body in pieces of this many bytes... */
  chunkBytes?: number;
  /** ...with this pause before each piece (a slow body). */
  chunkDelayMs?: number;
  /** Apply to this many matching requests, then lapse. */
  times: number;
}

export class StorageFaults {
  private readonly rules: { rule: StorageFaultRule; remaining: number }[] = [];

  add(rule: StorageFaultRule): void {
    if (!Number.isInteger(rule.times) || rule.times < 1) throw new RangeError("times must be a positive integer");
    this.rules.push({ rule: { ...rule }, remaining: rule.times });
  }

  clear(): void {
    this.rules.length = 0;
  }

  /** The first live rule for this key, used up by one; undefined when none matches. */
  take(key: string): StorageFaultRule | undefined {
    const index = this.rules.findIndex(
      ({ rule }) => rule.pathContains === undefined || key.includes(rule.pathContains),
    );
    if (index < 0) return undefined;
    const entry = this.rules[index];
    entry.remaining -= 1;
    if (entry.remaining <= 0) this.rules.splice(index, 1);
    return entry.rule;
  }
}
