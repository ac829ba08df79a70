// The full-screen viewer of the gallery window: carousel, header, strip,
// toolbar, zoom and pan, rotation, saving and copying a photo.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { Mousewheel } from "swiper/modules";
import { Swiper, SwiperSlide } from "swiper/react";
import type { Swiper as SwiperClass } from "swiper/types";
import "swiper/css";

import { currentZoom } from "../appearance/fontScale";
import { GalleryContextMenu } from "./GalleryContextMenu";
import { copyPhotoAsPng, saveGalleryItem } from "./galleryActions";
import { isGalleryVideo, seekTarget, VIDEO_SEEK_SECONDS } from "./galleryMedia";
import { PhotoSlide, VideoSlide } from "./GallerySlide";
import { GalleryStrip } from "./GalleryStrip";
import { GalleryToolbar } from "./GalleryToolbar";
import type { Point } from "./galleryZoom";
import { revealInFolder } from "./openCache";
import type { GalleryItem } from "./openGalleryWindow";
import { useControlsVisibility } from "./useControlsVisibility";
import { useGalleryZoom } from "./useGalleryZoom";
import { useNativeZoomHandlers } from "./useNativeZoomHandlers";
import "./MediaGallery.css";

export interface MediaGalleryProps {
  items: readonly GalleryItem[];
  initialIndex: number;
  onClose: () => void;
}

const SLIDE_SPEED_MS = 600;
const COPIED_MS = 1500;
// The carousel and the boxes around a photo fill the window: a click on any
// of them, beside the media, is a click on the backdrop.
const BACKDROP =
  ".media-gallery-content, .swiper-wrapper, .swiper-slide, .swiper-zoom-container, .media-gallery-image-wrap";

function isPlaying(video: HTMLVideoElement): boolean {
  return !video.paused && !video.ended;
}

/** Whether a press or release landed on the backdrop rather than on a photo, video or control. */
function onBackdrop(target: EventTarget | null, overlay: HTMLElement): boolean {
  if (!(target instanceof Element)) return false;
  return target === overlay || target.matches(BACKDROP);
}

export function MediaGallery({ items, initialIndex, onClose }: MediaGalleryProps) {
  const { t } = useTranslation();
  const start = Math.min(Math.max(initialIndex, 0), Math.max(items.length - 1, 0));
  const [index, setIndex] = useState(start);
  const [loaded, setLoaded] = useState<ReadonlySet<string>>(() => new Set());
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState<{ index: number; path: string } | null>(null);
  const [rotation, setRotation] = useState(0);
  const [copied, setCopied] = useState(false);
  const [menuAt, setMenuAt] = useState<Point | null>(null);
  const controls = useControlsVisibility();

  const swiperRef = useRef<SwiperClass | null>(null);
  const overlayRef = useRef<HTMLDivElement>(null);
  const pressedOnBackdrop = useRef(false);
  const zoomContainer = useRef<HTMLElement | null>(null);
  const [zoomElement, setZoomElement] = useState<HTMLElement | null>(null);
  const setActiveZoomContainer = useCallback((element: HTMLDivElement | null) => {
    zoomContainer.current = element;
    setZoomElement(element);
  }, []);

  const current = items[index];
  const isVideo = current !== undefined && isGalleryVideo(current.attachment);
  const actionsAllowed = current !== undefined && (isVideo || loaded.has(current.attachment.id));

  const onSlidingAllowed = useCallback((allowed: boolean) => {
    const swiper = swiperRef.current;
    if (swiper === null || swiper.destroyed) return;
    swiper.allowSlideNext = allowed;
    swiper.allowSlidePrev = allowed;
    swiper.allowTouchMove = allowed;
  }, []);
  const zoom = useGalleryZoom({
    container: zoomContainer,
    actionsAllowed,
    rotation: ((rotation % 360) + 360) % 360,
    onSlidingAllowed,
  });
  useNativeZoomHandlers(zoomElement, zoom.handlers);

  const save = useCallback(
    (at: number) => {
      const item = items[at];
      if (item === undefined || saving) return;
      setSaving(true);
      void saveGalleryItem(item.attachment, t("mediaGallery.saveImage")).then((path) => {
        setSaving(false);
        if (path !== null) setSaved({ index: at, path });
      });
    },
    [items, saving, t],
  );

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copy = () => {
    if (current === undefined) return;
    void copyPhotoAsPng(current.attachment).then((done) => {
      if (done) setCopied(true);
    });
  };

  const reveal = (path: string) => {
    revealInFolder(path).catch((error: unknown) => console.error("Reveal failed:", error));
  };

  const activeVideo = useCallback((): HTMLVideoElement | null => {
    const slide = swiperRef.current?.slides[swiperRef.current.activeIndex];
    return slide?.querySelector("video") ?? null;
  }, []);

  // Keys of the whole document: the carousel's own keyboard module stays off.
  const latest = useRef({ onClose, zoom, isVideo, menuOpen: menuAt !== null });
  useEffect(() => {
    latest.current = { onClose, zoom, isVideo, menuOpen: menuAt !== null };
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const now = latest.current;
      if (event.key === "Escape") {
        event.preventDefault();
        if (now.menuOpen) setMenuAt(null);
        else now.onClose();
        return;
      }
      if (!now.isVideo && now.zoom.handleKey(event)) {
        event.preventDefault();
        return;
      }
      if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
      event.preventDefault();
      const direction = event.key === "ArrowRight" ? 1 : -1;
      const video = activeVideo();
      if (video !== null && isPlaying(video)) {
        video.currentTime = seekTarget(video.currentTime, direction * VIDEO_SEEK_SECONDS, video.duration);
        return;
      }
      const swiper = swiperRef.current;
      if (swiper === null) return;
      if (direction > 0) swiper.slideNext();
      else swiper.slidePrev();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [activeVideo]);

  const onSlideChange = (swiper: SwiperClass) => {
    for (const video of swiper.el.querySelectorAll("video")) video.pause();
    // Zoom and rotation belong to the item shown: a new one starts plain.
    latest.current.zoom.reset();
    setRotation(0);
    setIndex(swiper.activeIndex);
    setSaved(null);
    setMenuAt(null);
  };

  const openMenu = (event: ReactMouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    const pageZoom = currentZoom();
    setMenuAt({ x: event.clientX / pageZoom, y: event.clientY / pageZoom });
  };
  const closeMenu = useCallback(() => setMenuAt(null), []);

  const onOverlayMouseDown = (event: ReactMouseEvent) => {
    const overlay = overlayRef.current;
    pressedOnBackdrop.current = overlay !== null && onBackdrop(event.target, overlay) && !zoom.isZoomed();
  };
  const onOverlayClick = (event: ReactMouseEvent) => {
    const overlay = overlayRef.current;
    const wasPressed = pressedOnBackdrop.current;
    pressedOnBackdrop.current = false;
    // A swipe of the carousel ends with a click too; it closes nothing.
    const swiped = swiperRef.current?.allowClick === false;
    if (overlay !== null && wasPressed && !swiped && onBackdrop(event.target, overlay)) onClose();
  };

  // A pick in the strip is a deliberate jump: a zoomed photo, which keeps
  // the carousel from sliding, lets go first.
  const jumpTo = (at: number) => {
    zoom.reset();
    swiperRef.current?.slideTo(at, 0);
  };

  const onOverlayMouseMove = (event: ReactMouseEvent) => {
    if (event.target instanceof Element && event.target.closest(".media-gallery-content") !== null) controls.poke();
  };

  const savedPath = saved !== null && saved.index === index ? saved.path : null;
  const hideWithControls = isVideo && !controls.visible;
  const many = items.length > 1;

  return (
    <div
      ref={overlayRef}
      className="media-gallery-overlay"
      onMouseDown={onOverlayMouseDown}
      onClick={onOverlayClick}
      onMouseMove={onOverlayMouseMove}
    >
      <div className={hideWithControls ? "media-gallery-header hidden" : "media-gallery-header"}>
        <div className="media-gallery-meta">
          <span className="media-gallery-sender">{current?.senderName}</span>
          <span className="media-gallery-time">{current?.time}</span>
          {many && (
            <span className="media-gallery-counter">
              {index + 1} / {items.length}
            </span>
          )}
        </div>
        <button
          type="button"
          className="media-gallery-btn"
          title={t("common.close")}
          aria-label={t("common.close")}
          onClick={(event) => {
            event.stopPropagation();
            onClose();
          }}
        >
          ✕
        </button>
      </div>

      {index > 0 && (
        <button
          type="button"
          className="media-gallery-nav prev"
          onClick={(event) => {
            event.stopPropagation();
            swiperRef.current?.slidePrev();
          }}
        >
          ‹
        </button>
      )}
      {index < items.length - 1 && (
        <button
          type="button"
          className="media-gallery-nav next"
          onClick={(event) => {
            event.stopPropagation();
            swiperRef.current?.slideNext();
          }}
        >
          ›
        </button>
      )}

      <Swiper
        className="media-gallery-content"
        modules={[Mousewheel]}
        initialSlide={start}
        speed={SLIDE_SPEED_MS}
        spaceBetween={0}
        slidesPerView={1}
        lazyPreloadPrevNext={1}
        mousewheel={{ enabled: true, forceToAxis: true, thresholdDelta: 30 }}
        onSwiper={(swiper) => {
          swiperRef.current = swiper;
        }}
        onSlideChange={onSlideChange}
      >
        {items.map((item, at) => {
          const near = Math.abs(at - index) <= 1;
          const active = at === index;
          return (
            <SwiperSlide key={`${item.attachment.id}-${at}`}>
              {isGalleryVideo(item.attachment) ? (
                <VideoSlide attachment={item.attachment} near={near} />
              ) : (
                <PhotoSlide
                  attachment={item.attachment}
                  near={near}
                  rotation={active ? rotation : 0}
                  zoomContainerRef={active ? setActiveZoomContainer : undefined}
                  onLoaded={(id) => setLoaded((set) => (set.has(id) ? set : new Set(set).add(id)))}
                  onContextMenu={openMenu}
                />
              )}
            </SwiperSlide>
          );
        })}
      </Swiper>

      {controls.visible && (
        <GalleryToolbar
          isPhoto={!isVideo}
          actionsAllowed={actionsAllowed}
          saving={saving}
          savedPath={savedPath}
          onRotate={(degrees) => setRotation((angle) => angle + degrees)}
          onDownload={() => save(index)}
          onReveal={reveal}
        />
      )}

      {many && <GalleryStrip items={items} current={index} onPick={jumpTo} />}

      {menuAt !== null && (
        <GalleryContextMenu
          position={menuAt}
          actionsAllowed={actionsAllowed}
          copied={copied}
          onCopy={copy}
          onDownload={() => save(index)}
          onDismiss={closeMenu}
        />
      )}
    </div>
  );
}
