// The music tab: one row per track with one player for the whole list.
// Starting a track stops the one before; a track whose row went away (a
// tab or conversation change) stops as well.
import { TrayArrowDown } from "@phosphor-icons/react";
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";

import type { Attachment, Message } from "../server/records";
import { DragOutHost } from "./DragOutHost";
import { attachmentEntriesOf, nicknameOf } from "./mediaEntries";
import { formatTrackTime, joinDetails } from "./mediaBrowserText";
import { resolveMediaUrl } from "./openCache";
import "./MusicList.css";

export interface MusicListProps {
  messages: readonly Message[];
  fmtSize: (bytes: number | undefined) => string;
  fmtDate: (time: string) => string;
  onSave: (attachment: Attachment) => void;
}

interface Playback {
  /** The active row's attachment; it stays active after the track ended. */
  id: string | null;
  playing: boolean;
  progress: number;
  currentTime: number;
  duration: number;
}

const STOPPED: Playback = { id: null, playing: false, progress: 0, currentTime: 0, duration: 0 };

export function MusicList({ messages, fmtSize, fmtDate, onSave }: MusicListProps) {
  const { t } = useTranslation();
  const [playback, setPlayback] = useState<Playback>(STOPPED);
  const audio = useRef<HTMLAudioElement | null>(null);
  const frame = useRef<number | null>(null);
  const entries = attachmentEntriesOf(messages);

  const stopFrames = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  };

  const startFrames = (element: HTMLAudioElement) => {
    stopFrames();
    const tick = () => {
      if (Number.isFinite(element.duration) && element.duration > 0) {
        const { currentTime, duration } = element;
        setPlayback((state) => ({ ...state, progress: currentTime / duration, currentTime, duration }));
      }
      frame.current = requestAnimationFrame(tick);
    };
    frame.current = requestAnimationFrame(tick);
  };

  const stopAll = () => {
    stopFrames();
    audio.current?.pause();
    audio.current = null;
    setPlayback(STOPPED);
  };

  const start = (element: HTMLAudioElement, id: string) => {
    element.play().catch((error: unknown) => {
      // A pause before the start settles rejects the start; that is no failure.
      if (error instanceof DOMException && error.name === "AbortError") return;
      fail(element, id, error);
    });
    startFrames(element);
  };

  const fail = (element: HTMLAudioElement, id: string, error: unknown) => {
    if (audio.current !== element) return;
    console.error("[MediaBrowser] audio failed:", id, error);
    stopAll();
  };

  const toggle = (attachment: Attachment) => {
    const element = audio.current;
    if (element !== null && playback.id === attachment.id) {
      if (playback.playing) {
        element.pause();
        stopFrames();
        setPlayback((state) => ({ ...state, playing: false }));
      } else {
        start(element, attachment.id);
        setPlayback((state) => ({ ...state, playing: true }));
      }
      return;
    }
    stopAll();
    const next = new Audio(resolveMediaUrl(attachment.original_url));
    next.addEventListener("ended", () => {
      if (audio.current !== next) return;
      stopFrames();
      setPlayback((state) => ({ ...state, playing: false, progress: 0, currentTime: 0 }));
    });
    next.addEventListener("error", () => fail(next, attachment.id, next.error));
    audio.current = next;
    setPlayback({ ...STOPPED, id: attachment.id, playing: true });
    start(next, attachment.id);
  };

  // A track whose row went away stops; the element follows in the effect below.
  if (playback.id !== null && !entries.some((entry) => entry.attachment.id === playback.id)) setPlayback(STOPPED);
  useEffect(() => {
    if (playback.id !== null || audio.current === null) return;
    stopFrames();
    audio.current.pause();
    audio.current = null;
  });

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      audio.current?.pause();
    },
    [],
  );

  const onRowKey = (event: KeyboardEvent, attachment: Attachment) => {
    // Keys on the row's own buttons are theirs.
    if (event.target !== event.currentTarget) return;
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    toggle(attachment);
  };

  return (
    <div className="music-list">
      {entries.map(({ attachment, message }) => {
        const active = playback.id === attachment.id;
        const playingHere = active && playback.playing;
        const knownDuration = attachment.duration !== undefined && attachment.duration > 0 ? attachment.duration : 0;
        const total = knownDuration || playback.duration;
        return (
          <DragOutHost
            key={`${message.id} ${attachment.id}`}
            attachment={attachment}
            compact
            className={active ? "media-browser-row music-row active" : "media-browser-row music-row"}
            role="button"
            tabIndex={0}
            onClick={() => toggle(attachment)}
            onKeyDown={(event: KeyboardEvent) => onRowKey(event, attachment)}
          >
            <button
              type="button"
              className="music-row-play"
              aria-label={playingHere ? t("fileInfo.pause") : t("fileInfo.play")}
              onClick={(event: MouseEvent) => {
                event.stopPropagation();
                toggle(attachment);
              }}
            >
              {playingHere ? "⏸" : "▶"}
            </button>
            <span className="music-row-main">
              <span className="media-browser-row-name">{attachment.filename || t("common.file")}</span>
              {active ? (
                <span className="music-row-player">
                  <span className="music-row-track">
                    <span className="music-row-fill" style={{ width: `${playback.progress * 100}%` }} />
                  </span>
                  <span className="music-row-time">
                    {formatTrackTime(playback.currentTime) + " / " + (total > 0 ? formatTrackTime(total) : "--:--")}
                  </span>
                </span>
              ) : (
                <span className="media-browser-row-meta">
                  {joinDetails([
                    knownDuration > 0 ? formatTrackTime(knownDuration) : "",
                    fmtSize(attachment.size),
                    nicknameOf(message),
                  ])}
                </span>
              )}
            </span>
            <span className="media-browser-row-date">{fmtDate(message.created_at)}</span>
            <button
              type="button"
              className="music-row-save"
              title={t("common.saveFile")}
              aria-label={t("common.saveFile")}
              onClick={(event: MouseEvent) => {
                event.stopPropagation();
                onSave(attachment);
              }}
            >
              <TrayArrowDown size={16} weight="bold" aria-hidden />
            </button>
          </DragOutHost>
        );
      })}
    </div>
  );
}
