// One picture of a call (the other person's or the own camera) drawn on a
// canvas. The own picture is attached again until it shows a frame: a
// camera that was just handed over, or a view just restored from the
// minimised tile, may stay blank on the first try.
import { createContext, useContext, useEffect, useRef, type CSSProperties, type MouseEvent } from "react";

import { attachVideo, type CallTrack } from "./rtc";

type Attach = typeof attachVideo;

/** How pictures are attached; tests put a recording fake here. */
export const AttachVideoContext = createContext<Attach>(attachVideo);

export const PICTURE_RETRY_MS = 250;
export const PICTURE_MAX_TRIES = 8;

export interface CallPictureProps {
  track: CallTrack;
  mirrored?: boolean;
  /** Attach again every 250 ms (at most 8 tries, the first on the next animation frame) until a frame shows. */
  retryUntilShown?: boolean;
  style?: CSSProperties;
  onClick?: (event: MouseEvent<HTMLCanvasElement>) => void;
  part?: string;
}

export function CallPicture({
  track,
  mirrored = false,
  retryUntilShown = false,
  style,
  onClick,
  part,
}: CallPictureProps) {
  const attach = useContext(AttachVideoContext);
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const target = canvas.current;
    if (target === null) return;
    let detach = () => {};
    let shown = false;
    let tries = 0;
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const once = () => {
      detach();
      tries += 1;
      detach = attach(track, target, {
        mirrored,
        onFirstFrame: () => {
          shown = true;
        },
      });
    };
    const retry = () => {
      if (shown) return;
      once();
      if (tries < PICTURE_MAX_TRIES) timer = setTimeout(retry, PICTURE_RETRY_MS);
    };
    if (retryUntilShown) frame = requestAnimationFrame(retry);
    else once();
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== null) clearTimeout(timer);
      detach();
    };
  }, [attach, track, mirrored, retryUntilShown]);

  return <canvas ref={canvas} data-part={part} style={style} onClick={onClick} />;
}
