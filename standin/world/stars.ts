// Each user's starred messages and the tags they put on them. Stars and tags
// are private: one user's book never shows in another user's views.
import { randomUUID } from "node:crypto";
import type { Uuid } from "../records.ts";

export interface StarTagRow {
  id: Uuid;
  name: string;
}

interface UserStars {
  /** Starred message ids, oldest star first. */
  starred: Set<Uuid>;
  /** Tags in creation order; a tag no starred message carries any more is dropped. */
  tags: Map<Uuid, StarTagRow>;
  /** message id -> the ids of its tags, in the order they were given. */
  tagged: Map<Uuid, Uuid[]>;
}

/**
 * Trimmed, without empty names, each name once (compared without case), in
 * the given order. A comma separates tags where people type them, so a name
 * holding one is taken as several.
 */
export function cleanTagNames(names: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of names.flatMap((name) => name.split(","))) {
    const name = raw.trim();
    const key = name.toLowerCase();
    if (name === "" || seen.has(key)) continue;
    seen.add(key);
    out.push(name);
  }
  return out;
}

export class StarBook {
  private readonly byUser = new Map<Uuid, UserStars>();

  has(userId: Uuid, messageId: Uuid): boolean {
    return this.byUser.get(userId)?.starred.has(messageId) ?? false;
  }

  /** Answers false when the message was starred already. */
  star(userId: Uuid, messageId: Uuid): boolean {
    const book = this.book(userId);
    if (book.starred.has(messageId)) return false;
    book.starred.add(messageId);
    return true;
  }

  /** Removes the star and the message's tags; answers false when it had no star. */
  unstar(userId: Uuid, messageId: Uuid): boolean {
    const book = this.byUser.get(userId);
    if (book === undefined || !book.starred.delete(messageId)) return false;
    book.tagged.delete(messageId);
    dropUnusedTags(book);
    return true;
  }

  /** The user's starred message ids, newest star first. */
  starredIds(userId: Uuid): Uuid[] {
    return [...(this.byUser.get(userId)?.starred ?? [])].reverse();
  }

  /**
   * Replaces a starred message's tags with the named ones, reusing a tag of
   * the same name (compared without case) and creating the others.
   */
  setTags(userId: Uuid, messageId: Uuid, names: readonly string[]): void {
    const book = this.book(userId);
    const ids = cleanTagNames(names).map((name) => {
      const existing = [...book.tags.values()].find((tag) => tag.name.toLowerCase() === name.toLowerCase());
      if (existing !== undefined) return existing.id;
      const tag = { id: randomUUID(), name };
      book.tags.set(tag.id, tag);
      return tag.id;
    });
    if (ids.length === 0) book.tagged.delete(messageId);
    else book.tagged.set(messageId, ids);
    dropUnusedTags(book);
  }

  tagsOf(userId: Uuid, messageId: Uuid): StarTagRow[] {
    const book = this.byUser.get(userId);
    if (book === undefined) return [];
    return (book.tagged.get(messageId) ?? [])
      .map((id) => book.tags.get(id))
      .filter((tag): tag is StarTagRow => tag !== undefined);
  }

  /** The user's tags in creation order. */
  tags(userId: Uuid): StarTagRow[] {
    return [...(this.byUser.get(userId)?.tags.values() ?? [])];
  }

  private book(userId: Uuid): UserStars {
    let book = this.byUser.get(userId);
    if (book === undefined) {
      book = { starred: new Set(), tags: new Map(), tagged: new Map() };
      this.byUser.set(userId, book);
    }
    return book;
  }
}

function dropUnusedTags(book: UserStars): void {
  const used = new Set([...book.tagged.values()].flat());
  for (const id of book.tags.keys()) if (!used.has(id)) book.tags.delete(id);
}
