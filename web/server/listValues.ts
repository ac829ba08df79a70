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
   * The first record of this kind with the same JSON seen here, or `record`,
   * kept from now on. Only for records of JSON values (texts, numbers,
   * switches, null, arrays and records of those), which JSON tells apart.
   */
  record<T extends object>(kind: string, record: T): T {
    const key = `${kind}\u0000${JSON.stringify(record)}`;
    const known = this.records.get(key);
    if (known !== undefined) return known as T;
    this.records.set(key, record);
    return record;
  }
}
