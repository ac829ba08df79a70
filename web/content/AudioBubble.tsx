// A voice clip: play and pause, progress and time. The audio element is
// made on the first press and kept for the bubble's life; each bubble has
// its own, so several clips may play at once.
import { useEffect, useRef, useState } from "react";

import type { Attachment } from "../server/records";
import { formatAudioTime } from "./attachmentFormat";
import { mediaUrlWithAuth } from "./mediaUrl";
import "./attachments.css";

export interface AudioBubbleProps {
  attachment: Attachment;
  isMine: boolean;
}

export function AudioBubble({ attachment, isMine }: AudioBubbleProps) {
  const [playing, setPlaying] = useState(false);
  const [progress, setProgress] = useState(0);
  const [currentTime, setCurrentTime] = useState(0);
  const audio = useRef<HTMLAudioElement | null>(null);
  const frame = useRef<number | null>(null);

  const stopFrames = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  };

  const startFrames = (element: HTMLAudioElement) => {
    stopFrames();
    const tick = () => {
      // Until the element knows its length there is nothing to show.
      if (Number.isFinite(element.duration) && element.duration > 0) {
        setProgress(element.currentTime / element.duration);
        setCurrentTime(element.currentTime);
      }
      frame.current = requestAnimationFrame(tick);
    };
    frame.current = requestAnimationFrame(tick);
  };

  const play = (element: HTMLAudioElement) => {
    // A clip that cannot start is not reported; the button shows pause until pressed again.
    element.play().catch(() => undefined);
    setPlaying(true);
    startFrames(element);
  };

  const press = () => {
    const existing = audio.current;
    if (existing === null) {
      const element = new Audio(mediaUrlWithAuth(attachment.original_url));
      element.addEventListener("ended", () => {
        stopFrames();
        setPlaying(false);
        setProgress(0);
        setCurrentTime(0);
      });
      audio.current = element;
      play(element);
    } else if (playing) {
      existing.pause();
      stopFrames();
      setPlaying(false);
    } else {
      play(existing);
    }
  };

  useEffect(() => {
    const frames = frame;
    const element = audio;
    return () => {
      if (frames.current !== null) cancelAnimationFrame(frames.current);
      element.current?.pause();
    };
  }, []);

  const shownTime = playing ? currentTime : (attachment.duration ?? 0);
  return (
    <div className={`audio-bubble ${isMine ? "mine" : "other"}`}>
      <button type="button" className="audio-play-btn" onClick={press}>
        {playing ? "⏸" : "▶"}
      </button>
      <div className="audio-progress-track">
        <div className="audio-progress-fill" style={{ width: `${progress * 100}%` }} />
      </div>
      <span className="audio-time">{formatAudioTime(shownTime)}</span>
      <span className="audio-mic-icon">🎤</span>
    </div>
  );
}
