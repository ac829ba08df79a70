// Articles for the board tests, read through the same normalizer as server
// answers. Test-only: shipped code never imports this file.
import { normalizeArticle } from "../../server/featureRecords";
import type { Article } from "../types";

export function article(id: string, fields: Record<string, unknown> = {}): Article {
  const made = normalizeArticle({
    id,
    seq: 1,
    title: `Title ${id}`,
    content: "",
    author_id: "u-author",
    author: { nickname: "Author" },
    created_at: "2026-12-01T10:00:00Z",
    ...fields,
  });
  if (made === null) throw new Error(`article ${id} did not normalize`);
  return made;
}
