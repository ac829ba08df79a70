import { describe, expect, it, vi } from "vitest";
import { photoFileName, photoPlaceholder, preparePhotos, uploadPhotos, type PhotoTools } from "./sendPhotos";

function image(name: string, type = "image/jpeg"): File {
  return new File([new Uint8Array(8)], name, { type });
}

/** Nothing needs scaling; every size reads as 40 x 30. */
function tools(fields: Partial<PhotoTools> = {}): PhotoTools {
  return {
    downscale: () => Promise.resolve(null),
    stripLocation: (file) => Promise.resolve(file),
    imageSize: () => Promise.resolve({ width: 40, height: 30 }),
    previewUrl: (blob) => `blob:${(blob as File).name ?? "jpeg"}`,
    ...fields,
  };
}

describe("choosing and preparing the photos", () => {
  it("takes the first 10 images and leaves out a PDF", async () => {
    const files = [image("0.jpg"), new File(["%PDF"], "doc.pdf", { type: "application/pdf" })];
    for (let index = 1; index < 11; index += 1) files.push(image(`${index}.jpg`));
    const prepared = await preparePhotos(files, tools(), 1_700_000_000);
    expect(prepared.map((photo) => photo.fileName)).toEqual(Array.from({ length: 10 }, (_, index) => `${index}.jpg`));
  });

  it("leaves out a photo that fails a step and keeps the others in order", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const failing = tools({
      imageSize: (blob) =>
        (blob as File).name === "b.png" ? Promise.resolve(null) : Promise.resolve({ width: 40, height: 30 }),
      stripLocation: (file) =>
        (file as File).name === "c.jpg" ? Promise.reject(new Error("unreadable")) : Promise.resolve(file),
    });
    const prepared = await preparePhotos(
      [image("a.jpg"), image("b.png", "image/png"), image("c.jpg"), image("d.jpg")],
      failing,
      0,
    );
    expect(prepared.map((photo) => photo.fileName)).toEqual(["a.jpg", "d.jpg"]);
    warn.mockRestore();
  });

  it("uploads the scaled-down JPEG in place of the original, with its size", async () => {
    const jpeg = new Blob([new Uint8Array(4)], { type: "image/jpeg" });
    const strip = vi.fn((file: Blob) => Promise.resolve(file));
    const prepared = await preparePhotos(
      [image("Big.PNG", "image/png")],
      tools({
        downscale: () => Promise.resolve(jpeg),
        stripLocation: strip,
        imageSize: () => Promise.resolve({ width: 2560, height: 1440 }),
      }),
      0,
    );
    expect(prepared).toEqual([{ blob: jpeg, fileName: "Big.jpg", width: 2560, height: 1440, preview: "blob:jpeg" }]);
    expect(strip).not.toHaveBeenCalled();
  });

  it.each([
    { name: "Holiday.JPEG", downscaled: false, expected: "Holiday.jpeg" },
    { name: "Holiday.heic", downscaled: true, expected: "Holiday.jpg" },
    { name: "archive.tar.PNG", downscaled: false, expected: "archive.tar.png" },
    { name: "noextension", downscaled: false, expected: "noextension.jpg" },
    { name: "", downscaled: false, expected: "photo_1700000000_3.jpg" },
    { name: ".png", downscaled: false, expected: ".png.jpg" },
  ])("names $name ($downscaled) $expected", ({ name, downscaled, expected }) => {
    expect(photoFileName(name, 3, downscaled, 1_700_000_000)).toBe(expected);
  });
});

describe("the placeholder and the uploads", () => {
  const photo = (name: string) => ({
    blob: new Blob([new Uint8Array(12)], { type: "image/jpeg" }),
    fileName: name,
    width: 40,
    height: 30,
    preview: `blob:${name}`,
  });

  it("stands for an album with one attachment per photo and their previews", () => {
    const placeholder = photoPlaceholder(
      { id: "pending_x", roomId: "room-1", senderId: "m-me", createdAt: "2026-12-19T10:00:00.000Z" },
      [photo("a.jpg"), photo("b.jpg")],
    );
    expect(placeholder).toMatchObject({
      id: "pending_x",
      channel_id: "room-1",
      sender_id: "m-me",
      type: "album",
      content: "",
      pending: { previews: ["blob:a.jpg", "blob:b.jpg"], progress: 0 },
    });
    expect(
      placeholder.attachments.map(({ id, type, original_url, width, height }) => ({
        id,
        type,
        original_url,
        width,
        height,
      })),
    ).toEqual([
      { id: "pending_att_0", type: "image", original_url: "", width: 40, height: 30 },
      { id: "pending_att_1", type: "image", original_url: "", width: 40, height: 30 },
    ]);
    expect(photoPlaceholder({ id: "p", roomId: "r", senderId: "m", createdAt: "" }, [photo("a.jpg")]).type).toBe(
      "image",
    );
  });

  it("goes up one after another, reporting the share done, with the server's size over the local one", async () => {
    const progress: number[] = [];
    const upload = vi.fn((_blob: Blob, name: string) =>
      Promise.resolve(name === "a.jpg" ? { path: "oc/a.jpg", width: 400, height: 300 } : { path: "oc/b.jpg" }),
    );
    const files = await uploadPhotos([photo("a.jpg"), photo("b.jpg")], upload, (share) => progress.push(share));
    expect(files).toEqual([
      { url: "oc/a.jpg", file_name: "a.jpg", file_size: 12, width: 400, height: 300 },
      { url: "oc/b.jpg", file_name: "b.jpg", file_size: 12, width: 40, height: 30 },
    ]);
    expect(progress).toEqual([0.5, 1]);
  });

  it("stops at the first failed upload", async () => {
    const upload = vi.fn().mockResolvedValueOnce({ path: "oc/a.jpg" }).mockRejectedValueOnce(new Error("upload 500"));
    await expect(uploadPhotos([photo("a"), photo("b"), photo("c")], upload, () => undefined)).rejects.toThrow(
      "upload 500",
    );
    expect(upload).toHaveBeenCalledTimes(2);
  });
});
