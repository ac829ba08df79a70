// The attachment rules articles and comments share: what the limits accept,
// the editable items made from stored attachments, and the list sent back.
import { describe, expect, it } from "vitest";

import { StorageClient } from "../server/storage";
import {
  addBoardAttachments,
  buildSentAttachments,
  editableCommentAttachments,
  MAX_BOARD_FILES,
  MAX_BOARD_IMAGES,
} from "./boardAttachments";
import type { ArticleAttachment, Comment, EditableAttachment } from "./types";
import type { BoardUpload } from "./uploadBoardFile";

// Before the tables below are built: they name preview addresses.
StorageClient.client().initialize("https://storage.test");

function file(name: string, type: string, size = 3): File {
  return new File([new Uint8Array(size)], name, { type });
}

const photos = (count: number, prefix = "p") =>
  Array.from({ length: count }, (_, i) => file(`${prefix}${i + 1}.jpg`, "image/jpeg"));

function stored(overrides: Partial<ArticleAttachment>): ArticleAttachment {
  return {
    original_url: "board/a.bin",
    type: "document",
    mime_type: "application/pdf",
    filename: "a.pdf",
    size: 10,
    width: 0,
    height: 0,
    thumbnail_url: "",
    ...overrides,
  };
}

function comment(overrides: Partial<Comment>): Comment {
  return {
    id: "c1",
    content: "",
    author_id: "u1",
    author: { nickname: "Bob", avatar_url: null },
    attachments: [],
    image_url: "",
    created_at: "2026-12-19T10:00:00Z",
    ...overrides,
  };
}

describe("addBoardAttachments", () => {
  const existing = (images: number, files: number): EditableAttachment[] => [
    ...Array.from({ length: images }, (_, i) => ({
      uploaded: `i${i}`,
      name: "i",
      mime: "image/png",
      size: 1,
      isImage: true,
    })),
    ...Array.from({ length: files }, (_, i) => ({
      uploaded: `f${i}`,
      name: "f",
      mime: "text/plain",
      size: 1,
      isImage: false,
    })),
  ];

  it.each([
    {
      what: "12 photos at once keep the first 10",
      before: existing(0, 0),
      add: photos(12),
      names: photos(10).map((f) => f.name),
    },
    {
      what: "3 PDFs and 3 videos keep 5 in the order picked (videos are files)",
      before: existing(0, 0),
      add: [
        file("a.pdf", "application/pdf"),
        file("v1.mp4", "video/mp4"),
        file("b.pdf", "application/pdf"),
        file("v2.mp4", "video/mp4"),
        file("c.pdf", "application/pdf"),
        file("v3.mp4", "video/mp4"),
      ],
      names: ["a.pdf", "v1.mp4", "b.pdf", "v2.mp4", "c.pdf"],
    },
    {
      what: "the items already present count against the limits",
      before: existing(9, 4),
      add: [...photos(2), file("x.zip", "application/zip"), file("y.zip", "application/zip")],
      names: ["p1.jpg", "x.zip"],
    },
    {
      what: "a full list of images still takes files, and the other way round",
      before: existing(MAX_BOARD_IMAGES, 0),
      add: [file("p.png", "image/png"), file("doc.txt", "text/plain")],
      names: ["doc.txt"],
    },
    {
      what: "a file with no type is a file",
      before: existing(0, MAX_BOARD_FILES - 1),
      add: [file("raw", ""), file("raw2", "")],
      names: ["raw"],
    },
  ])("$what", ({ before, add, names }) => {
    const after = addBoardAttachments(before, add);
    expect(after.slice(0, before.length)).toEqual(before);
    expect(after.slice(before.length).map((item) => item.name)).toEqual(names);
  });

  it("makes each accepted file an item of its own name, type, size and kind", () => {
    const pdf = file("a.pdf", "application/pdf", 7);
    const photo = file("p.jpg", "image/jpeg", 5);
    expect(addBoardAttachments([], [pdf, photo])).toEqual([
      { file: pdf, name: "a.pdf", mime: "application/pdf", size: 7, isImage: false },
      { file: photo, name: "p.jpg", mime: "image/jpeg", size: 5, isImage: true },
    ]);
  });
});

describe("editableCommentAttachments", () => {
  const thumb = (path: string) => StorageClient.client().getThumbnailUrl(StorageClient.client().getUrl(path), 200);

  it.each<{ what: string; owner: Comment; items: EditableAttachment[] }>([
    {
      what: "an image loses its query and gets a preview at 200",
      owner: comment({
        attachments: [
          stored({
            original_url: "board/p.jpg?sig=x&exp=1",
            type: "image",
            mime_type: "image/jpeg",
            filename: "p.jpg",
            width: 30,
            height: 20,
          }),
        ],
      }),
      items: [
        {
          uploaded: "board/p.jpg",
          previewUrl: "https://storage.test/board/w_200,h_200,c_cover,q_80,f_webp/p.jpg?sig=x&exp=1",
          name: "p.jpg",
          mime: "image/jpeg",
          size: 10,
          isImage: true,
          width: 30,
          height: 20,
        },
      ],
    },
    {
      what: "a video keeps its poster path without the query",
      owner: comment({
        attachments: [
          stored({
            original_url: "board/v.mp4",
            type: "document",
            mime_type: "video/mp4",
            filename: "v.mp4",
            width: 640,
            height: 360,
            thumbnail_url: "board/v_thumb.jpg?sig=y",
          }),
        ],
      }),
      items: [
        {
          uploaded: "board/v.mp4",
          name: "v.mp4",
          mime: "video/mp4",
          size: 10,
          isImage: false,
          width: 640,
          height: 360,
          thumbnailPath: "board/v_thumb.jpg",
        },
      ],
    },
    {
      what: "no type and an image MIME type is an image; missing name and type get defaults",
      owner: comment({
        attachments: [
          stored({ original_url: "board/q.png", type: "", mime_type: "image/png" }),
          stored({ original_url: "board/z", mime_type: "", filename: "", size: Number.NaN }),
        ],
      }),
      items: [
        {
          uploaded: "board/q.png",
          previewUrl: thumb("board/q.png"),
          name: "a.pdf",
          mime: "image/png",
          size: 10,
          isImage: true,
          width: 0,
          height: 0,
        },
        {
          uploaded: "board/z",
          name: "file",
          mime: "application/octet-stream",
          size: 0,
          isImage: false,
          width: 0,
          height: 0,
        },
      ],
    },
    {
      what: "an older comment's single image",
      owner: comment({ image_url: "board/old.jpg?sig=z", image_width: 800, image_height: 600 }),
      items: [
        {
          uploaded: "board/old.jpg",
          previewUrl: "https://storage.test/board/w_200,h_200,c_cover,q_80,f_webp/old.jpg?sig=z",
          name: "image",
          mime: "image/jpeg",
          size: 0,
          isImage: true,
          width: 800,
          height: 600,
        },
      ],
    },
    {
      what: "attachments win over the older image fields",
      owner: comment({ image_url: "board/old.jpg", attachments: [stored({})] }),
      items: [
        {
          uploaded: "board/a.bin",
          name: "a.pdf",
          mime: "application/pdf",
          size: 10,
          isImage: false,
          width: 0,
          height: 0,
        },
      ],
    },
    { what: "nothing stored gives no items", owner: comment({}), items: [] },
  ])("$what", ({ owner, items }) => {
    expect(editableCommentAttachments(owner)).toEqual(items);
  });
});

describe("buildSentAttachments", () => {
  const picked = (name: string, type: string): EditableAttachment => ({
    file: file(name, type),
    name,
    mime: type,
    size: 3,
    isImage: type.startsWith("image/"),
  });

  it("uploads new files in order, keeps stored ones and sends each in the written shape", async () => {
    const items: EditableAttachment[] = [
      {
        uploaded: "board/kept.mp4",
        name: "kept.mp4",
        mime: "video/mp4",
        size: 9,
        isImage: false,
        width: 640,
        height: 360,
        thumbnailPath: "board/kept_thumb.jpg",
      },
      picked("new.jpg", "image/jpeg"),
      { name: "ghost", mime: "text/plain", size: 0, isImage: false },
      picked("clip.webm", "video/webm"),
      picked("notes.txt", ""),
    ];
    const answers: Record<string, BoardUpload> = {
      "new.jpg": { path: "board/new.jpg", width: 40, height: 30 },
      "clip.webm": { path: "board/clip.webm", width: 1280, height: 720, thumbnailPath: "board/clip_thumb.jpg" },
      "notes.txt": { path: "board/notes.txt" },
    };
    const uploaded: string[] = [];
    const sent = await buildSentAttachments(items, (f) => {
      uploaded.push(f.name);
      return Promise.resolve(answers[f.name] ?? { path: "" });
    });
    expect(uploaded).toEqual(["new.jpg", "clip.webm", "notes.txt"]);
    expect(sent).toEqual([
      {
        url: "board/kept.mp4",
        type: "document",
        filename: "kept.mp4",
        size: 9,
        mime_type: "video/mp4",
        width: 640,
        height: 360,
        thumbnail_url: "board/kept_thumb.jpg",
      },
      {
        url: "board/new.jpg",
        type: "image",
        filename: "new.jpg",
        size: 3,
        mime_type: "image/jpeg",
        width: 40,
        height: 30,
      },
      {
        url: "board/clip.webm",
        type: "document",
        filename: "clip.webm",
        size: 3,
        mime_type: "video/webm",
        width: 1280,
        height: 720,
        thumbnail_url: "board/clip_thumb.jpg",
      },
      {
        url: "board/notes.txt",
        type: "document",
        filename: "notes.txt",
        size: 3,
        mime_type: "application/octet-stream",
        width: 0,
        height: 0,
      },
    ]);
  });

  it("after a failed second upload keeps the first one's path, and a retry uploads only the second", async () => {
    const items = [picked("one.pdf", "application/pdf"), picked("two.pdf", "application/pdf")];
    const calls: string[] = [];
    const failing = (f: File) => {
      calls.push(f.name);
      return f.name === "two.pdf"
        ? Promise.reject(new Error("Upload failed: 500"))
        : Promise.resolve({ path: `board/${f.name}` });
    };
    await expect(buildSentAttachments(items, failing)).rejects.toThrow("Upload failed: 500");
    expect(items.map((item) => item.uploaded)).toEqual(["board/one.pdf", undefined]);

    calls.length = 0;
    const sent = await buildSentAttachments(items, (f) => {
      calls.push(f.name);
      return Promise.resolve({ path: `board/${f.name}?sig=abc` });
    });
    expect(calls).toEqual(["two.pdf"]);
    expect(sent.map((entry) => entry.url)).toEqual(["board/one.pdf", "board/two.pdf"]);
  });

  it("sends an empty list when every item was removed", async () => {
    expect(await buildSentAttachments([], () => Promise.reject(new Error("no upload expected")))).toEqual([]);
  });
});
