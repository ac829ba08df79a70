// The boards of the API stand-in: the seeded boards, the filtered pages,
// who may see and change what, posts and comments with their pushes, the
// category rules, and the counts asked before a channel goes. Tests that
// change things work on boards of their own, so the seed stays as it is.
import { createHash } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { boardArticleId, SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { accessTokenFor, connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol, dave } = SEED.users;
const { boards, channels } = SEED;
const channel_id = channels.teamGeneral;

let standins: Standins;
const open: TestSocket[] = [];

beforeAll(async () => {
  standins = await startStandins();
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
});
afterAll(() => standins.stop());

async function socketOf(userId: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  open.push(socket);
  return socket;
}

/** The refusal's body, or a failure when the call succeeded. */
async function refusal(call: Promise<unknown>): Promise<{ code: number; message: string; reason?: string }> {
  try {
    await call;
  } catch (error) {
    return (error as { body: { code: number; message: string; reason?: string } }).body;
  }
  throw new Error("the call was not refused");
}

let boardNumber = 0;

/** A fresh board of General made by Alice, with the categories named. */
async function scratchBoard(
  aliceSocket: TestSocket,
  categoryNames: string[] = [],
): Promise<{ boardId: string; categoryIds: string[] }> {
  boardNumber += 1;
  const { id } = await aliceSocket.request("createBoard", { channel_id, name: `Scratch ${boardNumber}` });
  const boardId = id as string;
  for (const name of categoryNames) await aliceSocket.request("createBoardCategory", { board_id: boardId, name });
  const { categories } = await aliceSocket.request("getBoardCategories", { board_id: boardId });
  return { boardId, categoryIds: (categories as { id: string }[]).map((category) => category.id) };
}

async function post(socket: TestSocket, board_id: string, extra: Record<string, unknown> = {}): Promise<string> {
  const { id } = await socket.request("createBoardArticle", { board_id, title: "A post", content: "Text", ...extra });
  return id as string;
}

function seqs(answer: Record<string, unknown>): number[] {
  return (answer.articles as { seq: number }[]).map((article) => article.seq);
}

function image(url: string): Record<string, unknown> {
  return { url, type: "image", filename: "p.jpg", size: 10, mime_type: "image/jpeg", width: 40, height: 30 };
}

function document(url: string): Record<string, unknown> {
  return { url, type: "document", filename: "a.pdf", size: 99, mime_type: "application/pdf", width: 0, height: 0 };
}

describe("the seeded boards", () => {
  it("lists General's boards with what each viewer may do, and only to members", async () => {
    const [aliceSocket, bobSocket, daveSocket] = [await socketOf(alice), await socketOf(bob), await socketOf(dave)];
    const seeded = (list: unknown) =>
      (list as { id: string }[]).filter((board) => board.id === boards.general || board.id === boards.notices);
    const forAlice = await aliceSocket.request("getBoards", { channel_id });
    expect(forAlice.can_create).toBe(true);
    expect(seeded(forAlice.boards)).toEqual([
      { id: boards.general, name: "General", is_default: true, can_manage: true, article_count: 25 },
      { id: boards.notices, name: "Notices", is_default: false, can_manage: true, article_count: 0 },
    ]);
    const forBob = await bobSocket.request("getBoards", { channel_id });
    expect(forBob.can_create).toBe(false);
    expect(seeded(forBob.boards).map((board) => (board as unknown as { can_manage: boolean }).can_manage)).toEqual([
      false,
      false,
    ]);

    expect(await aliceSocket.request("getBoardCategories", { board_id: boards.general })).toEqual({
      categories: [
        { id: boards.categories.news, name: "News" },
        { id: boards.categories.questions, name: "Questions" },
        { id: boards.categories.events, name: "Events" },
      ],
    });
    for (const [method, params] of [
      ["getBoards", { channel_id }],
      ["getBoardCategories", { board_id: boards.general }],
      ["getBoardArticles", { board_id: boards.general, offset: 0, limit: 20 }],
      ["getBoardAuthors", { board_id: boards.general }],
      ["getBoardArticle", { article_id: boards.articles.threaded }],
    ] as const)
      expect(await refusal(daveSocket.request(method, params))).toMatchObject({ code: 403 });
  });

  it.each([
    ["the first page", { offset: 0 }, [25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6], 25],
    ["the last page", { offset: 20 }, [5, 4, 3, 2, 1], 25],
    ["a category", { category_id: boards.categories.news }, [20, 17, 13, 9, 7, 2, 1], 7],
    ["the uncategorised", { uncategorized: true }, [21, 16, 11, 5], 4],
    ["an author in a category", { category_id: boards.categories.questions, author_ids: [carol] }, [25, 22, 14, 6], 4],
    ["two authors, paged", { author_ids: [alice, carol], offset: 13, limit: 3 }, [6, 4, 2], 17],
    ["a search over title or content, without case", { search: "HARBOUR" }, [24, 4], 2],
    ["a search no post matches", { search: "zeppelin" }, [], 0],
    ["a category of another board", { category_id: "b0ca0000-0000-4000-8000-0000000000ff" }, [], 0],
  ])("pages the posts newest first: %s", async (_name, filter, expected, total) => {
    const socket = await socketOf(bob);
    const answer = await socket.request("getBoardArticles", {
      offset: 0,
      limit: 20,
      board_id: boards.general,
      ...filter,
    });
    expect(seqs(answer)).toEqual(expected);
    expect(answer.total_count).toBe(total);
    expect((answer.articles as Record<string, unknown>[]).every((article) => article.comments === undefined)).toBe(
      true,
    );
  });

  it.each([
    ["a category and the uncategorised at once", { category_id: boards.categories.news, uncategorized: true }],
    ["a negative offset", { offset: -1 }],
    ["a limit above 100", { limit: 101 }],
    ["an author that is no id", { author_ids: ["bob"] }],
  ])("refuses a page request with %s", async (_name, params) => {
    const socket = await socketOf(alice);
    const answer = refusal(
      socket.request("getBoardArticles", { offset: 0, limit: 20, board_id: boards.general, ...params }),
    );
    expect(await answer).toMatchObject({ code: 400 });
  });

  it("answers the threaded post with its comments, the picture post with its stored image, and the authors", async () => {
    const socket = await socketOf(carol);
    const threaded = await socket.request("getBoardArticle", { article_id: boards.articles.threaded });
    const { keys, printer, window, borrowed } = boards.comments;
    expect(threaded).toMatchObject({
      seq: 25,
      category_id: boards.categories.questions,
      category: { name: "Questions" },
      author_id: carol,
      author: { nickname: "Carol" },
      comment_count: 4,
    });
    expect(
      (threaded.comments as { id: string; parent_id?: string; author_id: string }[]).map((comment) => [
        comment.id,
        comment.parent_id ?? null,
        comment.author_id,
      ]),
    ).toEqual([
      [keys, null, alice],
      [printer, keys, carol],
      [window, printer, alice],
      [borrowed, null, bob],
    ]);

    const pictured = await socket.request("getBoardArticle", { article_id: boards.articles.withImage });
    const [picture] = pictured.attachments as { original_url: string; size: number }[];
    expect(picture).toMatchObject({ original_url: boards.imagePath, type: "image", width: 64, height: 64 });
    expect(standins.store.objects.get(boards.imagePath)?.bytes.length).toBe(picture?.size);

    const { authors } = await socket.request("getBoardAuthors", { board_id: boards.general });
    expect(authors).toEqual([
      { id: alice, nickname: "Alice", article_count: 8 },
      { id: bob, nickname: "Bob", article_count: 8 },
      { id: carol, nickname: "Carol", article_count: 9 },
    ]);
    expect(boardArticleId(24)).toBe(boards.articles.withImage);
  });
});

describe("managing boards and categories", () => {
  it.each([
    ["createBoard", () => ({ channel_id, name: "Mine" })],
    ["updateBoard", () => ({ board_id: boards.notices, name: "Mine" })],
    ["deleteBoard", () => ({ board_id: boards.notices })],
    ["createBoardCategory", () => ({ board_id: boards.general, name: "Mine" })],
    ["updateBoardCategory", () => ({ category_id: boards.categories.news, name: "Mine" })],
    ["deleteBoardCategory", () => ({ category_id: boards.categories.events })],
    [
      "reorderBoardCategories",
      () => ({ board_id: boards.general, orders: [{ category_id: boards.categories.events, sort_order: 0 }] }),
    ],
  ])("refuses %s to a plain member", async (method, params) => {
    const socket = await socketOf(bob);
    expect(await refusal(socket.request(method, params()))).toMatchObject({ code: 403 });
  });

  it("keeps one default board, refuses empty names and drops a deleted board's posts", async () => {
    const socket = await socketOf(alice);
    const { id: channelId } = await socket.request("createChannel", {
      type: "group",
      name: "Boardless",
      member_ids: [bob],
      tenant_id: "",
    });
    const first = (await socket.request("createBoard", { channel_id: channelId, name: " First " })).id as string;
    const second = (await socket.request("createBoard", { channel_id: channelId, name: "Second" })).id as string;
    expect(await refusal(socket.request("updateBoard", { board_id: second, name: "   " }))).toMatchObject({
      code: 400,
    });
    const postId = await post(socket, first);

    const listed = async () =>
      (
        (await socket.request("getBoards", { channel_id: channelId })).boards as {
          id: string;
          name: string;
          is_default: boolean;
        }[]
      ).map((board) => [board.name, board.is_default]);
    expect(await listed()).toEqual([
      ["First", true],
      ["Second", false],
    ]);
    expect(await socket.request("getChannelBoardStats", { channel_id: channelId })).toEqual({
      board_count: 2,
      article_count: 1,
    });
    await socket.request("deleteBoard", { board_id: first });
    expect(await listed()).toEqual([["Second", true]]);
    expect(await refusal(socket.request("getBoardArticle", { article_id: postId }))).toMatchObject({ code: 404 });
    expect(await socket.request("getChannelBoardStats", { channel_id: channelId })).toEqual({
      board_count: 1,
      article_count: 0,
    });
    standins.control.setChannelBoardStats(channelId as string, 7, 70);
    expect(await socket.request("getChannelBoardStats", { channel_id: channelId })).toEqual({
      board_count: 7,
      article_count: 70,
    });
  });

  it("refuses a taken category name, and a category that holds posts with a message saying so", async () => {
    const socket = await socketOf(alice);
    const { boardId, categoryIds } = await scratchBoard(socket, ["Ideas", "Plans"]);
    const [ideas, plans] = categoryIds as [string, string];
    expect(await refusal(socket.request("createBoardCategory", { board_id: boardId, name: " ideas " }))).toMatchObject({
      code: 409,
    });
    expect(await refusal(socket.request("updateBoardCategory", { category_id: plans, name: "IDEAS" }))).toMatchObject({
      code: 409,
    });
    await socket.request("updateBoardCategory", { category_id: ideas, name: "Ideas!" });

    const moved = await post(socket, boardId, { category_id: ideas });
    const deleted = await post(socket, boardId, { category_id: ideas });
    expect(await refusal(socket.request("deleteBoardCategory", { category_id: ideas }))).toMatchObject({
      code: 409,
      message: "This category still holds 2 posts. Move or delete them first.",
    });
    await socket.request("updateBoardArticle", { article_id: moved, category_id: plans });
    await socket.request("deleteBoardArticle", { article_id: deleted });
    await socket.request("deleteBoardCategory", { category_id: ideas });
    expect(await socket.request("getBoardCategories", { board_id: boardId })).toEqual({
      categories: [{ id: plans, name: "Plans" }],
    });
  });

  it("reorders by the positions sent, keeps unnamed categories after them and refuses foreign ones", async () => {
    const socket = await socketOf(alice);
    const { boardId, categoryIds } = await scratchBoard(socket, ["A", "B", "C", "D", "E"]);
    const [a, b, c, d, e] = categoryIds as [string, string, string, string, string];
    const names = async () =>
      ((await socket.request("getBoardCategories", { board_id: boardId })).categories as { name: string }[]).map(
        (category) => category.name,
      );
    const orders = [c, a, b, d, e].map((category_id, sort_order) => ({ category_id, sort_order }));
    await socket.request("reorderBoardCategories", { board_id: boardId, orders });
    expect(await names()).toEqual(["C", "A", "B", "D", "E"]);
    await socket.request("reorderBoardCategories", {
      board_id: boardId,
      orders: [
        { category_id: e, sort_order: 0 },
        { category_id: d, sort_order: 1 },
      ],
    });
    expect(await names()).toEqual(["E", "D", "C", "A", "B"]);
    for (const bad of [
      [{ category_id: boards.categories.news, sort_order: 0 }],
      [
        { category_id: a, sort_order: 0 },
        { category_id: a, sort_order: 1 },
      ],
      [{ category_id: a, sort_order: -1 }],
    ])
      expect(await refusal(socket.request("reorderBoardCategories", { board_id: boardId, orders: bad }))).toMatchObject(
        {
          code: 400,
        },
      );
    expect(await names()).toEqual(["E", "D", "C", "A", "B"]);
  });
});

describe("posts", () => {
  it("numbers posts, pushes each change to every member and lets only the author or a manager change one", async () => {
    const [aliceSocket, bobSocket, carolSocket] = [await socketOf(alice), await socketOf(bob), await socketOf(carol)];
    const { boardId, categoryIds } = await scratchBoard(aliceSocket, ["Only"]);
    await post(aliceSocket, boardId);
    const postId = await post(bobSocket, boardId, { title: "  Bob's news  ", content: "Line one\nLine two" });

    for (const socket of [aliceSocket, bobSocket, carolSocket]) {
      await expect.poll(() => socket.pushesOf("board.article.created").length).toBe(2);
      expect(socket.pushesOf("board.article.created").at(-1)?.payload).toEqual({
        board_id: boardId,
        article_id: postId,
        author_id: bob,
        author_name: "Bob",
        article_title: "Bob's news",
        content: "Line one\nLine two",
        channel_id,
      });
    }
    expect(await bobSocket.request("getBoardArticle", { article_id: postId })).toMatchObject({
      seq: 2,
      title: "Bob's news",
      category_id: "",
      author: { nickname: "Bob" },
      comments: [],
    });

    const edit = { article_id: postId, title: "Edited", content: "New", category_id: "", attachments: [] };
    expect(await refusal(carolSocket.request("updateBoardArticle", edit))).toMatchObject({ code: 403 });
    expect(await refusal(carolSocket.request("deleteBoardArticle", { article_id: postId }))).toMatchObject({
      code: 403,
    });
    await bobSocket.request("updateBoardArticle", edit);
    await aliceSocket.request("updateBoardArticle", { article_id: postId, category_id: categoryIds[0] });
    await expect.poll(() => carolSocket.pushesOf("board.article.updated").length).toBe(2);
    expect(carolSocket.pushesOf("board.article.updated").map((push) => push.payload)).toEqual([
      { board_id: boardId, article_id: postId },
      { board_id: boardId, article_id: postId },
    ]);
    expect(await carolSocket.request("getBoardArticle", { article_id: postId })).toMatchObject({
      title: "Edited",
      content: "New",
      category_id: categoryIds[0],
      category: { name: "Only" },
    });

    await aliceSocket.request("deleteBoardArticle", { article_id: postId });
    expect((await bobSocket.push("board.article.deleted")).payload).toEqual({ board_id: boardId, article_id: postId });
    const third = await post(carolSocket, boardId);
    expect((await carolSocket.request("getBoardArticle", { article_id: third })).seq).toBe(3);
  });

  it.each([
    ["an empty title", { title: "   " }],
    ["a title of 301 characters", { title: "x".repeat(301) }],
    ["a category of another board", { category_id: boards.categories.news }],
    ["an attachment at a web address", { attachments: [image("https://tracker.example/p.jpg")] }],
    ["an attachment outside storage", { attachments: [image("files/board/../../secret")] }],
    ["an attachment with a query", { attachments: [image("files/board/x/p.jpg?sig=1")] }],
    ["an attachment of another type", { attachments: [{ ...image("files/board/x/v.mp4"), type: "video" }] }],
    [
      "a thumbnail at a web address",
      { attachments: [{ ...document("files/board/x/v.mp4"), thumbnail_url: "http://x/t.jpg" }] },
    ],
    ["11 photos", { attachments: Array.from({ length: 11 }, (_, n) => image(`files/board/x/${n}.jpg`)) }],
    ["6 files", { attachments: Array.from({ length: 6 }, (_, n) => document(`files/board/x/${n}.pdf`)) }],
  ])("refuses a post with %s", async (_name, fields) => {
    const socket = await socketOf(alice);
    const { boardId } = await scratchBoard(socket);
    expect(await refusal(post(socket, boardId, fields))).toMatchObject({ code: 400 });
  });

  it("keeps 10 photos and 5 files as sent, and an edit with an empty list removes them all", async () => {
    const socket = await socketOf(bob);
    const aliceSocket = await socketOf(alice);
    const { boardId } = await scratchBoard(aliceSocket);
    const attachments = [
      ...Array.from({ length: 10 }, (_, n) => image(`files/board/x/${n}.jpg`)),
      ...Array.from({ length: 5 }, (_, n) => ({
        ...document(`files/board/x/${n}.pdf`),
        thumbnail_url: "files/board/x/t.jpg",
      })),
    ];
    const postId = await post(socket, boardId, { title: "x".repeat(300), attachments });
    const stored = await socket.request("getBoardArticle", { article_id: postId });
    expect(stored.attachments).toHaveLength(15);
    expect((stored.attachments as unknown[])[10]).toEqual({
      original_url: "files/board/x/0.pdf",
      type: "document",
      mime_type: "application/pdf",
      filename: "a.pdf",
      size: 99,
      width: 0,
      height: 0,
      thumbnail_url: "files/board/x/t.jpg",
    });
    await socket.request("updateBoardArticle", {
      article_id: postId,
      title: "T",
      content: "",
      category_id: "",
      attachments: [],
    });
    expect((await socket.request("getBoardArticle", { article_id: postId })).attachments).toEqual([]);
  });
});

describe("comments", () => {
  it("threads replies, pushes each new comment with its ids and lets only the author change it", async () => {
    const [aliceSocket, bobSocket, carolSocket] = [await socketOf(alice), await socketOf(bob), await socketOf(carol)];
    const { boardId } = await scratchBoard(aliceSocket);
    const postId = await post(bobSocket, boardId, { title: "Lunch?" });
    const top = (await carolSocket.request("createArticleComment", { article_id: postId, content: "Yes" }))
      .id as string;
    const reply = (
      await aliceSocket.request("createArticleComment", {
        article_id: postId,
        content: "Me too",
        parent_id: top,
        attachments: [image("files/board/c/1.jpg")],
        image_url: "files/board/c/1.jpg",
        image_width: 40,
        image_height: 30,
      })
    ).id as string;

    await expect.poll(() => bobSocket.pushesOf("board.comment.created").length).toBe(2);
    expect(bobSocket.pushesOf("board.comment.created").map((push) => push.payload)).toEqual([
      {
        board_id: boardId,
        article_id: postId,
        comment_id: top,
        author_id: carol,
        author_name: "Carol",
        article_author_id: bob,
        article_title: "Lunch?",
        content: "Yes",
        channel_id,
      },
      {
        board_id: boardId,
        article_id: postId,
        comment_id: reply,
        author_id: alice,
        author_name: "Alice",
        article_author_id: bob,
        parent_author_id: carol,
        article_title: "Lunch?",
        content: "Me too",
        channel_id,
      },
    ]);
    await expect.poll(() => aliceSocket.pushesOf("board.comment.created").length).toBe(2);

    const { id: otherPost } = await aliceSocket.request("createBoardArticle", {
      board_id: boardId,
      title: "Other",
      content: "",
    });
    for (const bad of [
      { article_id: otherPost, content: "Wrong thread", parent_id: top },
      { article_id: postId, content: "   " },
      { article_id: postId, content: "Tracked", image_url: "https://tracker.example/p.jpg" },
    ])
      expect(await refusal(bobSocket.request("createArticleComment", bad))).toMatchObject({ code: 400 });

    const change = { comment_id: reply, content: "Me three", attachments: [] };
    expect(await refusal(bobSocket.request("updateArticleComment", change))).toMatchObject({ code: 403 });
    expect(await refusal(bobSocket.request("deleteArticleComment", { comment_id: reply }))).toMatchObject({
      code: 403,
    });
    await aliceSocket.request("updateArticleComment", change);
    const read = async () =>
      (await bobSocket.request("getBoardArticle", { article_id: postId })).comments as Record<string, unknown>[];
    expect((await read())[1]).toEqual({
      id: reply,
      parent_id: top,
      content: "Me three",
      author_id: alice,
      author: { nickname: "Alice", avatar_url: null },
      attachments: [],
      image_url: "",
      created_at: expect.any(String) as string,
    });

    // Deleting a comment keeps the replies to it: they move up to where it stood.
    await carolSocket.request("deleteArticleComment", { comment_id: top });
    expect((await read()).map((comment) => [comment.id, comment.parent_id ?? null])).toEqual([[reply, null]]);
    expect((await bobSocket.request("getBoardArticle", { article_id: postId })).comment_count).toBe(1);
  });

  it("repeats the first image attachment in the image fields, and keeps an older client's lone image", async () => {
    const socket = await socketOf(carol);
    const { boardId } = await scratchBoard(await socketOf(alice));
    const postId = await post(socket, boardId);
    const first = (
      await socket.request("createArticleComment", {
        article_id: postId,
        content: "",
        attachments: [document("files/board/c/a.pdf"), image("files/board/c/2.jpg")],
      })
    ).id as string;
    const older = (
      await socket.request("createArticleComment", {
        article_id: postId,
        content: "",
        image_url: "files/board/c/old.jpg",
        image_width: 8,
        image_height: 6,
      })
    ).id as string;
    const { comments } = await socket.request("getBoardArticle", { article_id: postId });
    expect(comments).toMatchObject([
      { id: first, image_url: "files/board/c/2.jpg", image_width: 40, image_height: 30 },
      { id: older, attachments: [], image_url: "files/board/c/old.jpg", image_width: 8, image_height: 6 },
    ]);
  });
});

describe("control routes", () => {
  async function uploadAs(userId: string, filename: string, type: string, bytes: Buffer): Promise<string> {
    const presign = await fetch(`${standins.urls.api}/api/v1/files/presign`, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        Authorization: `Bearer ${await accessTokenFor(standins, userId)}`,
      },
      body: JSON.stringify({ filename, type: "board" }),
    });
    const ticket = (await presign.json()) as { upload_url: string; file_path: string };
    expect(ticket.file_path).toMatch(/^files\/board\//);
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array(bytes)], { type }), filename);
    expect((await fetch(ticket.upload_url, { method: "PUT", body: form })).ok).toBe(true);
    return ticket.file_path;
  }

  async function control(path: string): Promise<Record<string, unknown>> {
    const answer = await fetch(`${standins.urls.control}${path}`);
    expect(answer.status).toBe(200);
    return (await answer.json()) as Record<string, unknown>;
  }

  it("reads back the stored rows and which of a post's files storage holds, with their bytes' hash", async () => {
    const socket = await socketOf(bob);
    const { boardId } = await scratchBoard(await socketOf(alice));
    const pdf = Buffer.from("%PDF-1.4 minutes");
    const pdfPath = await uploadAs(bob, "minutes.pdf", "application/pdf", pdf);
    const postId = await post(socket, boardId, {
      title: "Minutes",
      attachments: [document(pdfPath), image("files/board/never/uploaded.jpg")],
    });
    await socket.request("createArticleComment", {
      article_id: postId,
      content: "Old client",
      image_url: "files/board/never/old.jpg",
    });

    const { files } = await control(`/boards/files?article_id=${postId}`);
    expect(files).toEqual([
      {
        path: pdfPath,
        on: "article",
        role: "file",
        stored: {
          size: pdf.length,
          content_type: "application/pdf",
          sha256: createHash("sha256").update(pdf).digest("hex"),
        },
      },
      { path: "files/board/never/uploaded.jpg", on: "article", role: "file", stored: null },
      { path: "files/board/never/old.jpg", on: expect.any(String) as string, role: "file", stored: null },
    ]);

    const { boards: stored } = await control(`/boards?channel_id=${channel_id}`);
    const scratch = (stored as { id: string; articles: Record<string, unknown>[] }[]).find(
      (board) => board.id === boardId,
    );
    expect(scratch?.articles[0]).toMatchObject({
      id: postId,
      title: "Minutes",
      category_id: null,
      author_id: bob,
      attachments: [{ original_url: pdfPath, type: "document" }, { original_url: "files/board/never/uploaded.jpg" }],
      comments: [{ content: "Old client", image_url: "files/board/never/old.jpg" }],
    });
    for (const path of ["/boards", "/boards/files", `/boards?channel_id=${boards.general}`])
      expect((await fetch(`${standins.urls.control}${path}`)).status).toBeGreaterThanOrEqual(400);
  });
});
