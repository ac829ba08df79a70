// The photo cropper: the user moves, zooms and turns a picture under a
// round mask and gets a square JPEG of what the view shows (avatars and
// room photos). Escape is not handled here: the cropper closes only
// through its own buttons.
import { ArrowClockwise } from "@phosphor-icons/react";
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent } from "react";
import { useTranslation } from "react-i18next";

import "../styles/crop.css";
import {
  clampOffset,
  coverScale,
  CROP_LIMITS,
  cropViewSide,
  imagePlacement,
  sourceSquare,
  wheelZoom,
  workingSize,
  type Offset,
  type Size,
} from "./cropGeometry";

export interface CropProps {
  /** The picked file's bytes. */
  bytes: ArrayBuffer | Uint8Array<ArrayBuffer>;
  onCancel: () => void;
  /** Receives the 800 x 800 JPEG. */
  onDone: (jpeg: Blob) => void;
}

interface Pose {
  zoom: number;
  offset: Offset;
}

interface Grab {
  pointerId: number;
  clientX: number;
  clientY: number;
  origin: Offset;
}

const START: Pose = { zoom: 1, offset: { x: 0, y: 0 } };

function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const context = canvas.getContext("2d");
  if (context === null) throw new Error("no 2D canvas context");
  return context;
}

/** Decodes the bytes and draws them into the working canvas, downscaled. */
async function decodeToCanvas(bytes: ArrayBuffer | Uint8Array<ArrayBuffer>): Promise<HTMLCanvasElement> {
  const url = URL.createObjectURL(new Blob([bytes]));
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const size = workingSize({ width: image.naturalWidth, height: image.naturalHeight });
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    context2d(canvas).drawImage(image, 0, 0, size.width, size.height);
    return canvas;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** A copy turned 90 degrees clockwise. */
function rotateClockwise(source: HTMLCanvasElement): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = source.height;
  canvas.height = source.width;
  const context = context2d(canvas);
  context.translate(canvas.width, 0);
  context.rotate(Math.PI / 2);
  context.drawImage(source, 0, 0);
  return canvas;
}

function sizeOf(canvas: HTMLCanvasElement): Size {
  return { width: canvas.width, height: canvas.height };
}

export function Crop({ bytes, onCancel, onDone }: CropProps) {
  const { t } = useTranslation();
  const [working, setWorking] = useState<HTMLCanvasElement | null>(null);
  const [view, setView] = useState(() => cropViewSide(window.innerWidth, window.innerHeight));
  const [pose, setPose] = useState<Pose>(START);
  const viewCanvas = useRef<HTMLCanvasElement>(null);
  const viewBox = useRef<HTMLDivElement>(null);
  const grab = useRef<Grab | null>(null);
  const encoding = useRef(false);
  const callbacks = useRef({ onCancel, onDone });
  useLayoutEffect(() => {
    callbacks.current = { onCancel, onDone };
  });

  useEffect(() => {
    let live = true;
    decodeToCanvas(bytes).then(
      (canvas) => {
        if (!live) return;
        setWorking(canvas);
        setPose(START);
      },
      (error: unknown) => {
        if (!live) return;
        console.error("[Crop] the picked file could not be decoded as an image:", error);
        callbacks.current.onCancel();
      },
    );
    return () => {
      live = false;
    };
  }, [bytes]);

  useEffect(() => {
    const onResize = () => setView(cropViewSide(window.innerWidth, window.innerHeight));
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  const size = working === null ? null : sizeOf(working);
  const scale = size === null ? 1 : coverScale(size, view) * pose.zoom;
  // A resize can shrink the room to move in; clamp what is shown, always.
  const offset = size === null ? pose.offset : clampOffset(pose.offset, size, scale, view);
  const { x: offsetX, y: offsetY } = offset;

  useEffect(() => {
    const canvas = viewCanvas.current;
    if (canvas === null || working === null) return;
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(view * ratio);
    canvas.height = Math.round(view * ratio);
    const context = context2d(canvas);
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, view, view);
    context.imageSmoothingQuality = "high";
    const placed = imagePlacement(sizeOf(working), view, pose.zoom, { x: offsetX, y: offsetY });
    context.drawImage(working, placed.x, placed.y, placed.width, placed.height);
  }, [working, view, pose.zoom, offsetX, offsetY]);

  // A native listener: React's wheel listeners are passive and could not
  // keep the page behind from scrolling.
  useEffect(() => {
    const box = viewBox.current;
    if (box === null || working === null) return;
    const image = sizeOf(working);
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      setPose((current) => {
        const zoom = wheelZoom(current.zoom, event.deltaY);
        return { zoom, offset: clampOffset(current.offset, image, coverScale(image, view) * zoom, view) };
      });
    };
    box.addEventListener("wheel", onWheel, { passive: false });
    return () => box.removeEventListener("wheel", onWheel);
  }, [working, view]);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (working === null || event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    grab.current = { pointerId: event.pointerId, clientX: event.clientX, clientY: event.clientY, origin: offset };
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const held = grab.current;
    if (held === null || held.pointerId !== event.pointerId || size === null) return;
    const moved = { x: held.origin.x + event.clientX - held.clientX, y: held.origin.y + event.clientY - held.clientY };
    setPose((current) => ({ zoom: current.zoom, offset: clampOffset(moved, size, scale, view) }));
  };

  const onPointerEnd = (event: PointerEvent<HTMLDivElement>) => {
    if (grab.current?.pointerId === event.pointerId) grab.current = null;
  };

  const rotate = () => {
    if (working === null) return;
    setWorking(rotateClockwise(working));
    setPose(START);
  };

  const done = () => {
    if (working === null || encoding.current) return;
    const square = sourceSquare(sizeOf(working), view, pose.zoom, offset);
    const output = document.createElement("canvas");
    output.width = CROP_LIMITS.outputSide;
    output.height = CROP_LIMITS.outputSide;
    const context = context2d(output);
    context.imageSmoothingQuality = "high";
    context.drawImage(
      working,
      square.x,
      square.y,
      square.side,
      square.side,
      0,
      0,
      CROP_LIMITS.outputSide,
      CROP_LIMITS.outputSide,
    );
    encoding.current = true;
    output.toBlob(
      (jpeg) => {
        encoding.current = false;
        if (jpeg === null) {
          console.error("[Crop] the picture could not be encoded as JPEG");
          return;
        }
        callbacks.current.onDone(jpeg);
      },
      "image/jpeg",
      CROP_LIMITS.jpegQuality,
    );
  };

  return (
    <div className="crop-overlay">
      <div className="crop-bar">
        <button type="button" className="crop-text-btn" onClick={() => callbacks.current.onCancel()}>
          {t("common.cancel")}
        </button>
        <span className="crop-hint">{t("crop.moveAndZoom")}</span>
        <button type="button" className="crop-icon-btn" title={t("crop.rotate")} onClick={rotate}>
          <ArrowClockwise size={20} />
        </button>
        <button type="button" className="crop-text-btn crop-done" disabled={working === null} onClick={done}>
          {t("common.done")}
        </button>
      </div>
      <div className="crop-stage">
        <div
          ref={viewBox}
          className="crop-window"
          style={{ width: `${view}px`, height: `${view}px` }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerEnd}
          onPointerCancel={onPointerEnd}
        >
          <canvas ref={viewCanvas} style={{ width: `${view}px`, height: `${view}px` }} />
          <div className="crop-circle" />
        </div>
      </div>
    </div>
  );
}
