import { describe, expect, it } from "vitest";

import type { ArticleAttachmentWrite } from "../server/featureRecords";
import { editedCommentParams, newCommentParams, sendComment, type CommentDraft } from "./sendComment";
import type { BoardRpc } from "./types";
import { comment } from "./testing/records";

const photo: ArticleAttachmentWrite = {
  url: "boards/b1/photo.jpg",
  type: "image",
  filename: "photo.jpg",
  size: 2048,
  mime_type: "image/jpeg",
  width: 1200,
  height: 800,
};
const pdf: ArticleAttachmentWrite = {
  url: "boards/b1/plan.pdf",
  type: "document",
  filename: "plan.pdf",
  size: 4096,
  mime_type: "application/pdf",
  width: 0,
  height: 0,
};
const imageFields = { image_url: "boards/b1/photo.jpg", image_width: 1200, image_height: 800 };

describe("the params of a new comment", () => {
  const parent = comment("c1");
  it.each([
    {
      name: "a plain comment sends its trimmed text only",
      text: "  hello \n",
      replyTo: null,
      sent: [],
      params: { article_id: "a1", content: "hello" },
    },
    {
      name: "a reply names its parent",
      text: "yes",
      replyTo: parent,
      sent: [],
      params: { article_id: "a1", content: "yes", parent_id: "c1" },
    },
    {
      name: "the first image also fills the image fields",
      text: "",
      replyTo: null,
      sent: [pdf, photo, { ...photo, url: "boards/b1/second.jpg" }],
      params: {
        article_id: "a1",
        content: "",
        attachments: [pdf, photo, { ...photo, url: "boards/b1/second.jpg" }],
        ...imageFields,
      },
    },
    {
      name: "files without an image send no image fields",
      text: "see",
      replyTo: null,
      sent: [pdf],
      params: { article_id: "a1", content: "see", attachments: [pdf] },
    },
    {
      name: "an image of unknown size sends 0 for its sizes",
      text: "",
      replyTo: null,
      sent: [{ ...photo, width: Number.NaN, height: 0 }],
      params: {
        article_id: "a1",
        content: "",
        attachments: [{ ...photo, width: Number.NaN, height: 0 }],
        image_url: photo.url,
        image_width: 0,
        image_height: 0,
      },
    },
  ])("$name", ({ text, replyTo, sent, params }) => {
    expect(newCommentParams("a1", { text, replyTo }, sent)).toEqual(params);
  });
});

describe("the params of an edited comment", () => {
  const editing = comment("c1", { content: "the old text" });
  it.each([
    {
      name: "the new trimmed text",
      text: " new text ",
      sent: [],
      params: { comment_id: "c1", content: "new text", attachments: [] },
    },
    {
      name: "a text cleared to nothing keeps the old one",
      text: "   ",
      sent: [],
      params: { comment_id: "c1", content: "the old text", attachments: [] },
    },
    {
      name: "an image sends the image fields beside the list",
      text: "with photo",
      sent: [photo],
      params: { comment_id: "c1", content: "with photo", attachments: [photo], ...imageFields },
    },
  ])("$name", ({ text, sent, params }) => {
    expect(editedCommentParams(editing, text, sent)).toEqual(params);
  });
});

describe("sending a comment with attachments", () => {
  it("uploads each file once: a failed send retried sends the uploaded paths as they are", async () => {
    const uploads: string[] = [];
    const upload = (file: File) => {
      uploads.push(file.name);
      return Promise.resolve({ path: `boards/b1/${file.name}`, width: 40, height: 30 });
    };
    const sent: unknown[] = [];
    let fail = true;
    const rpc = ((method: string, params: unknown) => {
      sent.push([method, params]);
      if (fail) return Promise.reject(new Error("server down"));
      return Promise.resolve({ id: "c-new" });
    }) as BoardRpc;
    const draft: CommentDraft = {
      text: "",
      replyTo: null,
      editing: null,
      attachments: [
        {
          file: new File(["x"], "one.png", { type: "image/png" }),
          name: "one.png",
          mime: "image/png",
          size: 1,
          isImage: true,
        },
      ],
    };
    await expect(sendComment({ rpc, upload }, "a1", draft)).rejects.toThrow("server down");
    fail = false;
    await expect(sendComment({ rpc, upload }, "a1", draft)).resolves.toBe("c-new");
    expect(uploads).toEqual(["one.png"]);
    const attachment = {
      url: "boards/b1/one.png",
      type: "image",
      filename: "one.png",
      size: 1,
      mime_type: "image/png",
      width: 40,
      height: 30,
    };
    expect(sent.at(-1)).toEqual([
      "createArticleComment",
      {
        article_id: "a1",
        content: "",
        attachments: [attachment],
        image_url: "boards/b1/one.png",
        image_width: 40,
        image_height: 30,
      },
    ]);
  });
});
