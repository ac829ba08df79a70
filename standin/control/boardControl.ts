// The control functions and routes behind boards: what a channel's boards
// hold as stored (rows, not what a client is answered), and whether the
// files a post names stand in the storage server with which bytes. Slow,
// held or refused board calls are the generic method rules (`POST /method`,
// `/method/hold`, `/method/release`); another user's post is `POST /rpc`.
import { createHash } from "node:crypto";
import { HttpError } from "../lib/http.ts";
import type { ObjectStore } from "../objects/store.ts";
import type { Uuid } from "../records.ts";
import { boardArticles, boardsOf, channelBoards } from "../world/boards.ts";
import type { ArticleRow, BoardRow, StoredAttachment } from "../world/boards.ts";
import type { World } from "../world/world.ts";
import type { ControlRoute } from "./route.ts";

export interface StoredBoard extends BoardRow {
  /** Newest first. */
  articles: ArticleRow[];
}

export interface BoardFile {
  path: string;
  /** "article", or the id of the comment that carries it. */
  on: string;
  /** "file" for an attachment, "thumbnail" for its poster. */
  role: "file" | "thumbnail";
  /** What the storage server holds at the path; null when nothing. */
  stored: { size: number; content_type: string; sha256: string } | null;
}

export interface BoardControl {
  /** The channel's boards as stored, each with its categories and posts, each post with its comments. */
  storedBoards(channelId: Uuid): StoredBoard[];
  /** Every storage path the post names (attachments and posters, its comments' too), with what storage holds. */
  boardFiles(articleId: Uuid): BoardFile[];
}

export function boardControl(world: World, store: ObjectStore): BoardControl {
  const state = () => boardsOf(world);
  const fileOf = (path: string, on: string, role: BoardFile["role"]): BoardFile => {
    const object = store.objects.get(path);
    return {
      path,
      on,
      role,
      stored:
        object === undefined
          ? null
          : {
              size: object.bytes.length,
              content_type: object.contentType,
              sha256: createHash("sha256").update(object.bytes).digest("hex"),
            },
    };
  };
  const filesOf = (attachments: StoredAttachment[], on: string): BoardFile[] =>
    attachments.flatMap((attachment) => [
      fileOf(attachment.original_url, on, "file"),
      ...(attachment.thumbnail_url === "" ? [] : [fileOf(attachment.thumbnail_url, on, "thumbnail")]),
    ]);
  return {
    storedBoards: (channelId) => {
      const id = channelId.toLowerCase();
      if (!world.channels.has(id)) throw new HttpError(404, "not_found", "no such channel");
      return channelBoards(state(), id).map((board) =>
        structuredClone({
          ...board,
          articles: boardArticles(state(), board.id).sort((a, b) => b.seq - a.seq),
        }),
      );
    },
    boardFiles: (articleId) => {
      const article = state().articles.get(articleId.toLowerCase());
      if (article === undefined) throw new HttpError(404, "not_found", "no such post");
      return [
        ...filesOf(article.attachments, "article"),
        ...article.comments.flatMap((comment) =>
          comment.attachments.length === 0 && comment.image_url !== ""
            ? [fileOf(comment.image_url, comment.id, "file")]
            : filesOf(comment.attachments, comment.id),
        ),
      ];
    },
  };
}

function query(url: URL, key: string): string {
  const value = url.searchParams.get(key);
  if (value === null || value === "") throw new HttpError(400, "invalid_request", `${key} is required`);
  return value;
}

export function boardControlRoutes(control: BoardControl): Record<string, ControlRoute> {
  return {
    "GET /boards": (_body, url) => ({ boards: control.storedBoards(query(url, "channel_id")) }),
    "GET /boards/files": (_body, url) => ({ files: control.boardFiles(query(url, "article_id")) }),
  };
}
