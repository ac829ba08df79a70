// A thumbnail of the media browser: it loads lazily, stays invisible until
// it has loaded, shows a spinner meanwhile and a retry mark when it failed.
// A retry makes a fresh image element, so the same URL is asked again.
import { useCallback, useState, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";

import "./MediaThumb.css";

type Phase = "loading" | "loaded" | "error";

export interface MediaThumbProps {
  src: string;
}

export function MediaThumb({ src }: MediaThumbProps) {
  const { t } = useTranslation();
  const [attempt, setAttempt] = useState(0);
  // The phase belongs to one image element: a new source or a retry starts loading again.
  const element = `${attempt} ${src}`;
  const [settled, setSettled] = useState<{ element: string; phase: Phase } | null>(null);
  const phase: Phase = settled?.element === element ? settled.phase : "loading";

  const settle = useCallback((next: Phase) => setSettled({ element, phase: next }), [element]);
  // An image the engine had in its cache is complete before a load event
  // could be listened to: its width tells whether it decoded.
  const checkCached = useCallback(
    (image: HTMLImageElement | null) => {
      if (image !== null && image.complete && image.currentSrc !== "") {
        settle(image.naturalWidth > 0 ? "loaded" : "error");
      }
    },
    [settle],
  );

  const retry = (event: MouseEvent) => {
    // The cell's own click opens the gallery: a retry must not.
    event.stopPropagation();
    setAttempt((count) => count + 1);
  };

  return (
    <span className="media-thumb">
      <img
        key={element}
        ref={checkCached}
        className="media-thumb-image"
        src={src}
        alt=""
        loading="lazy"
        decoding="async"
        draggable={false}
        style={{ visibility: phase === "loaded" ? "visible" : "hidden" }}
        onLoad={() => settle("loaded")}
        onError={() => settle("error")}
      />
      {phase === "loading" && <span className="media-thumb-spinner" role="status" aria-label={t("common.loading")} />}
      {phase === "error" && (
        <span className="media-thumb-error" role="button" title={t("chatArea.retry")} onClick={retry}>
          ↻
        </span>
      )}
    </span>
  );
}
