// The cropper on a generated picture (cropPicture.ts), or on bytes that
// are not an image (?bytes=text). The produced JPEG is decoded here and
// left for the test as pixel data.
import { useEffect, useState } from "react";

import { Crop } from "../../../../web/widgets/Crop";
import { CROP_PICTURE, CROP_PICTURE_COLOURS } from "../cropPicture";
import { logEvent, screenHooks } from "../screenHooks";

async function gridPicture(): Promise<ArrayBuffer> {
  const canvas = document.createElement("canvas");
  canvas.width = CROP_PICTURE.width;
  canvas.height = CROP_PICTURE.height;
  const context = canvas.getContext("2d");
  if (context === null) throw new Error("no 2D context");
  const { cell, columns } = CROP_PICTURE;
  CROP_PICTURE_COLOURS.forEach(([r, g, b], i) => {
    context.fillStyle = `rgb(${r} ${g} ${b})`;
    context.fillRect((i % columns) * cell, Math.floor(i / columns) * cell, cell, cell);
  });
  const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (png === null) throw new Error("PNG encoding failed");
  return png.arrayBuffer();
}

async function decodeOutput(jpeg: Blob): Promise<void> {
  const bitmap = await createImageBitmap(jpeg);
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext("2d");
  if (context === null) throw new Error("no 2D context");
  context.drawImage(bitmap, 0, 0);
  const results = screenHooks().results;
  results.output = { type: jpeg.type, width: bitmap.width, height: bitmap.height };
  // RGBA, row by row; tests sample it inside the page.
  results.outputPixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
}

export function CropScreen() {
  const [bytes, setBytes] = useState<ArrayBuffer | null>(null);
  const [open, setOpen] = useState(true);
  useEffect(() => {
    const notAnImage = new URLSearchParams(location.search).get("bytes") === "text";
    const picked = notAnImage
      ? Promise.resolve(new TextEncoder().encode("this is not a picture").buffer)
      : gridPicture();
    picked.then(setBytes, (error: unknown) => logEvent(`error:${String(error)}`));
  }, []);
  if (bytes === null || !open) return null;
  return (
    <Crop
      bytes={bytes}
      onCancel={() => {
        logEvent("cancel");
        setOpen(false);
      }}
      onDone={(jpeg) => {
        logEvent("done");
        setOpen(false);
        decodeOutput(jpeg).then(
          () => logEvent("decoded"),
          (error: unknown) => logEvent(`error:${String(error)}`),
        );
      }}
    />
  );
}
