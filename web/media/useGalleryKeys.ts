// The gallery's keys, heard on the whole document (the carousel's own
// keyboard module stays off): Escape, the zoom's Ctrl steps on a photo,
// and the arrows, which seek a playing video 10 s or else change the item.
import { useEffect, useRef, type RefObject } from "react";
import type { Swiper as SwiperClass } from "swiper/types";

import { seekTarget, VIDEO_SEEK_SECONDS } from "./galleryMedia";
import type { GalleryZoom } from "./useGalleryZoom";

export interface GalleryKeysOptions {
  swiper: RefObject<SwiperClass | null>;
  zoom: GalleryZoom;
  /** Whether the item shown is a video (the zoom keys are for photos). */
  isVideo: boolean;
  /** Escape: closes the topmost thing (the menu, else the gallery). */
  onEscape: () => void;
}

function isPlaying(video: HTMLVideoElement): boolean {
  return !video.paused && !video.ended;
}

function activeVideo(swiper: SwiperClass | null): HTMLVideoElement | null {
  return swiper?.slides[swiper.activeIndex]?.querySelector("video") ?? null;
}

export function useGalleryKeys(options: GalleryKeysOptions): void {
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const { swiper, zoom, isVideo, onEscape } = latest.current;
      if (event.key === "Escape") {
        event.preventDefault();
        onEscape();
        return;
      }
      if (!isVideo && zoom.handleKey(event)) {
        event.preventDefault();
        return;
      }
      if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
      event.preventDefault();
      const direction = event.key === "ArrowRight" ? 1 : -1;
      const video = activeVideo(swiper.current);
      if (video !== null && isPlaying(video)) {
        video.currentTime = seekTarget(video.currentTime, direction * VIDEO_SEEK_SECONDS, video.duration);
      } else if (direction > 0) {
        swiper.current?.slideNext();
      } else {
        swiper.current?.slidePrev();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);
}
