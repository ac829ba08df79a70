import { beforeAll, describe, expect, it } from "vitest";

import type { GalleryItem } from "../media";
import { StorageClient } from "../server/storage";
import { boardAttachmentId, openBoardGallery, openSingleImageGallery } from "./boardGallery";
import { attachment } from "./testing/records";

const STORAGE = "http://127.0.0.1:8081";

beforeAll(() => StorageClient.client().initialize(STORAGE));

function recorder() {
  const opened: { items: readonly GalleryItem[]; index: number; title: string }[] = [];
  const open = (items: readonly GalleryItem[], index: number, title: string) => {
    opened.push({ items, index, title });
    return Promise.resolve();
  };
  return { opened, open };
}

describe("the gallery on an article's or a comment's media", () => {
  const attachments = [
    attachment({ type: "image", mime_type: "image/png", original_url: "boards/b1/one.png", width: 40, height: 30 }),
    attachment({ mime_type: "application/pdf", original_url: "boards/b1/plan.pdf" }),
    attachment({
      type: "video",
      mime_type: "video/mp4",
      original_url: "https://cdn.example/clip.mp4",
      thumbnail_url: "boards/b1/clip_thumb.jpg",
    }),
  ];

  it.each([
    { name: "at the clicked video", clicked: boardAttachmentId("a1", 2), index: 1 },
    { name: "at the first when the clicked one is not among the media", clicked: "a1-9", index: 0 },
  ])("keeps only the media, with absolute addresses, $name", async ({ clicked, index }) => {
    const { opened, open } = recorder();
    await openBoardGallery(attachments, clicked, "a1", "Bob", "Dec 19, 10:00", "Halvoren - Media", open);
    expect(opened).toHaveLength(1);
    expect(opened[0]?.index).toBe(index);
    expect(opened[0]?.title).toBe("Halvoren - Media");
    expect(
      opened[0]?.items.map(({ attachment: shown, messageId, senderName, time }) => [
        shown.id,
        shown.original_url,
        shown.thumbnail_url,
        messageId,
        senderName,
        time,
      ]),
    ).toEqual([
      ["a1-0", `${STORAGE}/boards/b1/one.png`, "", "a1", "Bob", "Dec 19, 10:00"],
      ["a1-2", "https://cdn.example/clip.mp4", `${STORAGE}/boards/b1/clip_thumb.jpg`, "a1", "Bob", "Dec 19, 10:00"],
    ]);
  });

  it("opens an older comment's single image as one item", async () => {
    const { opened, open } = recorder();
    await openSingleImageGallery("boards/b1/old.jpg", "c1", "Carol", "Dec 1, 09:00", "Halvoren - Media", open);
    expect(opened).toEqual([
      {
        index: 0,
        title: "Halvoren - Media",
        items: [
          {
            attachment: expect.objectContaining({
              id: "c1-img",
              type: "image",
              original_url: `${STORAGE}/boards/b1/old.jpg`,
            }) as unknown,
            messageId: "c1",
            senderName: "Carol",
            time: "Dec 1, 09:00",
          },
        ],
      },
    ]);
  });
});
