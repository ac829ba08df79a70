// The browser's own camera (Chromium's fake device) drawn on a canvas by
// the renderer the call screens use: on Chromium it hands the track to a
// video element and draws that element's frames.
import { useEffect, useRef } from "react";

import { attachVideo, getUserMedia } from "../../../../web/calls/rtc/index";
import { logEvent, screenHooks } from "../screenHooks";

export function RtcVideoScreen() {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    let detach = () => {};
    let gone = false;
    getUserMedia({ video: { width: 640, height: 480 } })
      .then((stream) => {
        const target = canvas.current;
        if (gone || !(stream instanceof MediaStream) || target === null) return;
        detach = attachVideo(stream.getVideoTracks()[0], target, {
          mirrored: true,
          onFirstFrame: () => logEvent("first-frame"),
        });
        screenHooks().results.detach = () => detach();
      })
      .catch((error: unknown) => logEvent(`error:${String(error)}`));
    return () => {
      gone = true;
      detach();
    };
  }, []);
  return <canvas ref={canvas} className="rtc-video" style={{ width: 320, height: 180, display: "block" }} />;
}
