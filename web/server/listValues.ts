// JSON.parse makes a string and an object of its own for every value it
// reads, so a list of 10,000 channels or friends arrives with every member's
// id, the owner's id, every type word and every default settings record as
// thousands of equal copies (some 4 MB of the page's memory for 10,000
// channels). Read through one `ListValues`, equal values of one list are one
// value, and the copies from the server's answer go with the answer.
// Records are never changed in place, so sharing one is safe.

export class ListValues {
  private readonly texts = new Map<string, string>();
  private readonly records = new Map<string, object>();

  /** The first text equal to `text` seen here, or `text`, kept from now on. */
  text(text: string): string {
    const known = this.texts.get(text);
    if (known !== undefined) return known;
    this.texts.set(text, text);
    return text;
  }

  /**
   * The record read before from a server value of this kind with the same
   * JSON, or `read(raw)`, kept from now on. `read` must depend on nothing but
   * `raw`; a record found is not read again, so a list of equal values makes
   * no copy to drop.
   */
  record<T extends object>(kind: string, raw: unknown, read: (raw: unknown) => T): T {
    const key = `${kind}\u0000${String(JSON.stringify(raw))}`;
    const known = this.records.get(key);
    if (known !== undefined) return known as T;
    const record = read(raw);
    this.records.set(key, record);
    return record;
  }
}
