// An image with a spinner while it loads and a retry mark when it fails.
// A retry makes a fresh image element (the counter is its key), so the same
// URL is requested again without reloading the page.
import { useState, type CSSProperties, type ImgHTMLAttributes, type MouseEvent, type SyntheticEvent } from "react";
import { useTranslation } from "react-i18next";

type Phase = "loading" | "loaded" | "error";

export interface LoadingImageProps extends ImgHTMLAttributes<HTMLImageElement> {
  src: string;
  wrapperClassName?: string;
  wrapperStyle?: CSSProperties;
}

export function LoadingImage({
  src,
  wrapperClassName,
  wrapperStyle,
  onLoad,
  onError,
  style,
  ...imageProps
}: LoadingImageProps) {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<Phase>("loading");
  const [retries, setRetries] = useState(0);

  const loaded = (event: SyntheticEvent<HTMLImageElement>) => {
    setPhase("loaded");
    onLoad?.(event);
  };
  const failed = (event: SyntheticEvent<HTMLImageElement>) => {
    setPhase("error");
    onError?.(event);
  };
  const retry = (event: MouseEvent) => {
    // The picture's own click (open the gallery) must not fire for a retry.
    event.stopPropagation();
    setPhase("loading");
    setRetries((count) => count + 1);
  };

  const wrapperClass = wrapperClassName === undefined ? "loading-image" : `loading-image ${wrapperClassName}`;
  return (
    <span className={wrapperClass} style={wrapperStyle}>
      <img
        key={retries}
        {...imageProps}
        src={src}
        decoding="async"
        style={{ ...style, visibility: phase === "loaded" ? undefined : "hidden" }}
        onLoad={loaded}
        onError={failed}
      />
      {phase === "loading" && (
        <span className="loading-image-overlay" role="status" aria-label={t("common.loading")}>
          <span className="loading-image-spinner" />
        </span>
      )}
      {phase === "error" && (
        <span
          className="loading-image-overlay loading-image-error"
          role="button"
          title={t("common.retry")}
          onClick={retry}
        >
          ↻
        </span>
      )}
    </span>
  );
}
